/*
 * A converter library for the tests of converting records between catalogue servers. Every input
 * record goes out as one record of the same kind text with all its fields, except that UKD is
 * renamed UWAGI; the last input record (the chosen one, after its parents) is also split: a child
 * article follows it, its journal the record's title, with the kind text "B" (an empty kind text
 * and DOK_TYP B when the input's kind text is empty, as a classic catalogue's records have).
 *
 * Keys of its own section: "komunikat", a text sent through the message routine at every
 * translate when not empty; "nadrzedny", the DOK_IDO given to the first output record when not
 * empty.
 */
#include <stddef.h>
#include <string.h>

#include "ini_key.h"
#include "retrieval/kdz_dll_api.h"

#define EXPORT __attribute__((visibility("default")))

static char message_text[512];
static char first_parent[64];

EXPORT void initialize(const char* settings_file, const char* section, kdz_message_routine message,
                       void* message_data, const kdz_host* host) {
  read_key(settings_file, section, "komunikat", message_text, sizeof message_text);
  read_key(settings_file, section, "nadrzedny", first_parent, sizeof first_parent);
}

EXPORT void translate(const kdz_host* host, kdz_list* input, kdz_list* output,
                      kdz_message_routine message, void* message_data) {
  size_t n = host->list_count(input), i, j;
  if (message_text[0]) message(message_data, message_text);
  for (i = 0; i < n; ++i) {
    kdz_record* in = host->list_record(input, i);
    kdz_record* out = host->list_append(output);
    host->record_set_kind(out, host->record_kind(in));
    for (j = 0; j < host->field_count(in); ++j) {
      const char* name = host->field_name(in, j);
      host->set_value(out, strcmp(name, "UKD") == 0 ? "UWAGI" : name, host->field_value(in, j));
    }
    if (i == 0 && first_parent[0]) host->set_value(out, "DOK_IDO", first_parent);
    if (i + 1 == n) {
      kdz_record* child = host->list_append(output);
      const int classic = host->record_kind(in)[0] == 0;
      host->record_set_kind(child, classic ? "" : "B");
      if (classic) host->set_value(child, "DOK_TYP", "B");
      host->set_value(child, "TYTUL", "Wstep");
      host->set_value(child, "CZASOPISMO", host->get_value(in, "TYTUL"));
      host->set_value(child, "NUMER", "1");
      host->set_value(child, "ROK", host->get_value(in, "ROK"));
    }
  }
}
