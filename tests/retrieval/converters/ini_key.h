/* Reading one key of a test converter's settings section, shared by the test converter libraries. */
#ifndef TEST_CONVERTER_INI_KEY_H
#define TEST_CONVERTER_INI_KEY_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* The value of key in [section] of an INI file; "" when absent. Plain ASCII names only. */
static inline void read_key(const char* file, const char* section, const char* key, char* out, size_t size) {
  char line[1024];
  int in_section = 0;
  FILE* f = fopen(file, "rb");
  out[0] = 0;
  if (!f) return;
  while (fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] == '[') {
      char* end = strchr(line, ']');
      if (end) *end = 0;
      in_section = strcmp(line + 1, section) == 0;
    } else if (in_section && strncmp(line, key, strlen(key)) == 0 && line[strlen(key)] == '=') {
      snprintf(out, size, "%s", line + strlen(key) + 1);
      break;
    }
  }
  fclose(f);
}

#endif
