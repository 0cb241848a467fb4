/*
 * A converter library for the tests whose output a test writes down beforehand: initialize reads
 * the key "plan" of its own section (a file name), and every translate reads that file again and
 * appends the records it describes, whatever the input. The file (Windows-1250 text) holds one
 * block per output record: a line "#" followed by the record's kind text, then NAME=VALUE lines
 * for its fields. A line "!" followed by a text sends that text through the message routine.
 */
#include <stdio.h>
#include <string.h>

#include "ini_key.h"
#include "retrieval/kdz_dll_api.h"

#define EXPORT __attribute__((visibility("default")))

static char plan[1024];

EXPORT void initialize(const char* settings_file, const char* section, kdz_message_routine message,
                       void* message_data, const kdz_host* host) {
  read_key(settings_file, section, "plan", plan, sizeof plan);
}

EXPORT void translate(const kdz_host* host, kdz_list* input, kdz_list* output,
                      kdz_message_routine message, void* message_data) {
  char line[4096];
  kdz_record* record = NULL;
  FILE* f = fopen(plan, "rb");
  if (!f) {
    message(message_data, "plan: no file");
    return;
  }
  while (fgets(line, sizeof line, f)) {
    char* eq;
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] == '#') {
      record = host->list_append(output);
      host->record_set_kind(record, line + 1);
    } else if (line[0] == '!') {
      message(message_data, line + 1);
    } else if (record && (eq = strchr(line, '=')) != NULL) {
      *eq = 0;
      host->set_value(record, line, eq + 1);
    }
  }
  fclose(f);
}
