/*
 * A converter library for the tests, built three ways: whole, without translate (NO_TRANSLATE)
 * and without initialize (NO_INITIALIZE). It reports every call through the message routine it is
 * given, so the tests see what it received.
 *
 * initialize sends "initialize|" settings file "|" section "|" the value of the key "klucz" of
 * its own section (read from the settings file by itself).
 * translate sends "translate|" the number of input records, and appends two records for each:
 * one of kind "A" holding a copy of every field of the input record (as bytes) and the field
 * ZRODLO with the input's kind text, and one of kind "B" whose TYTUL is the input's 245 text and
 * whose BIN holds three bytes with a zero byte in the middle.
 */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "ini_key.h"
#include "retrieval/kdz_dll_api.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef NO_INITIALIZE
EXPORT void initialize(const char* settings_file, const char* section, kdz_message_routine message,
                       void* message_data, const kdz_host* host) {
  char value[256], text[1024];
  read_key(settings_file, section, "klucz", value, sizeof value);
  snprintf(text, sizeof text, "initialize|%s|%s|%s|%s", settings_file, section, value,
           host && host->size >= sizeof(kdz_host) ? "host" : "no host");
  message(message_data, text);
}
#endif

#ifndef NO_TRANSLATE
EXPORT void translate(const kdz_host* host, kdz_list* input, kdz_list* output,
                      kdz_message_routine message, void* message_data) {
  char text[64];
  size_t n = host->list_count(input), i, j;
  snprintf(text, sizeof text, "translate|%zu", n);
  message(message_data, text);
  for (i = 0; i < n; ++i) {
    kdz_record* in = host->list_record(input, i);
    kdz_record* a = host->list_append(output);
    kdz_record* b = host->list_append(output);
    host->record_set_kind(a, "A");
    for (j = 0; j < host->field_count(in); ++j) {
      size_t length = 0;
      const char* value = host->field_value_bytes(in, j, &length);
      host->set_value_bytes(a, host->field_name(in, j), value, length);
    }
    host->set_value(a, "ZRODLO", host->record_kind(in));
    host->record_set_kind(b, "B");
    host->set_value(b, "TYTUL", host->get_value(in, "245Z.1.1.1.1"));
    host->set_value_bytes(b, "BIN", "x\0y", 3);
  }
}
#endif
