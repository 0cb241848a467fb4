/*
 * The boundary between the programs and a converter library: the only header a library needs.
 * Plain C, so a library can be written in any language that can export C functions.
 *
 * A converter library is a shared object named by a [KONWERTER...] section of the settings file
 * (keys dll, z, do). It exports two functions by these names:
 *
 *   void initialize(const char* settings_file, const char* section,
 *                   kdz_message_routine message, void* message_data, const kdz_host* host);
 *     Called once per section naming the library, right after loading. settings_file is the
 *     settings file the program opened (its full name), section the library's own section, from
 *     which it may read keys of its own. message shows a text to the user; message, message_data
 *     and host stay valid until the program ends.
 *
 *   void translate(const kdz_host* host, kdz_list* input, kdz_list* output,
 *                  kdz_message_routine message, void* message_data);
 *     Converts the records of input (each a record whose kind text is its record-kind letter)
 *     into new records appended to output, which the program gives empty. Output records carry
 *     the destination's field names and come in the order they are to be opened: a chain of
 *     records parent first. message serves the library's messages during this call only.
 *
 * Records and lists belong to the program: a library makes records only by appending them to a
 * list through the host table and never frees one; the program frees the input, the output and
 * every record in them. No other object crosses the boundary.
 *
 * Texts are Windows-1250 bytes. A text the host returns stays valid until the record it came from
 * is changed or freed. Values are also offered as bytes with a length, for values that hold a zero
 * byte. A value set through the table counts as a change of the record (as if it had been loaded
 * empty), so the editor sends it to the server when the record is checked or saved.
 */
#ifndef ZUVA_KDZ_DLL_API_H
#define ZUVA_KDZ_DLL_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kdz_record kdz_record; /* one record of the program */
typedef struct kdz_list kdz_list;     /* a list of records of the program */

/* Shows text (NUL-ended) to the user; data is the message_data given with the routine. */
typedef void (*kdz_message_routine)(void* data, const char* text);

/* The program's functions on lists and records. Entries are only ever added at the end; size
 * lets a library check that the entries it uses are there (offsetof(kdz_host, entry) < size). */
typedef struct kdz_host {
  size_t size; /* sizeof(kdz_host) as the program was built */

  /* Lists. */
  size_t (*list_count)(const kdz_list* list);
  /* The record at index (from 0), or NULL past the end. */
  kdz_record* (*list_record)(kdz_list* list, size_t index);
  /* Appends a new record without fields and with an empty kind text; returns it. */
  kdz_record* (*list_append)(kdz_list* list);

  /* The kind text: the record-kind letter of an input record; for an output record, its first
   * character names the editing form and "#" followed by the whole text is the editor's tab. */
  const char* (*record_kind)(const kdz_record* record);
  void (*record_set_kind)(kdz_record* record, const char* kind);

  /* Fields by position (from 0), in the record's order; NULL past the end. */
  size_t (*field_count)(const kdz_record* record);
  const char* (*field_name)(const kdz_record* record, size_t index);
  const char* (*field_value)(const kdz_record* record, size_t index);

  /* The current value of the first field of that name; "" when there is none. */
  const char* (*get_value)(const kdz_record* record, const char* name);
  /* Sets the value of the first field of that name, appending the field when there is none and
   * the value is not empty. */
  void (*set_value)(kdz_record* record, const char* name, const char* value);

  /* The same as bytes: *length receives the value's length (0 and "" when there is none). */
  const char* (*field_value_bytes)(const kdz_record* record, size_t index, size_t* length);
  const char* (*get_value_bytes)(const kdz_record* record, const char* name, size_t* length);
  void (*set_value_bytes)(kdz_record* record, const char* name, const char* value, size_t length);
} kdz_host;

typedef void (*kdz_initialize_fn)(const char* settings_file, const char* section,
                                  kdz_message_routine message, void* message_data,
                                  const kdz_host* host);
typedef void (*kdz_translate_fn)(const kdz_host* host, kdz_list* input, kdz_list* output,
                                 kdz_message_routine message, void* message_data);

#ifdef __cplusplus
}
#endif

#endif /* ZUVA_KDZ_DLL_API_H */
