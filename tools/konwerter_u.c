/*
 * A sample converter library, and the example for anyone writing one. It reads MARC records
 * (kind "U", fields named as the programs' MARC reader names them: tag + "Z.1.1." + occurrence +
 * ".1" holding "^a... ^b...") and writes one book record (kind "A") for each, with the field
 * names of the demo catalogue's book form:
 *   AUTOR   100 ^a              TYTUL  245 ^a ^b
 *   MIEJSCE 260 ^a              WYDAWCA 260 ^b          ROK 260 ^c (its first four digits)
 *   ISBN    020 ^a              H.1 ... H.5  the ^a of each 650
 * A record without 245 is still converted, after a message through the routine the program gave.
 *
 * Settings: [KONWERTER1] dll=konwerter_u.so, z=U, do=A (a name without a folder is taken from
 * the program's folder). Build: cc -shared -fPIC -I<src> konwerter_u.c -o konwerter_u.so
 */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "retrieval/kdz_dll_api.h"

#define EXPORT __attribute__((visibility("default")))
#define TEXT_MAX 2048

/* Subfield code of text ("^a... ^b...") into out, without blanks and ISBD punctuation at its ends;
 * "" when the text has no such subfield. */
static void subfield(const char* text, char code, char* out) {
  const char* p = text;
  size_t n;
  out[0] = 0;
  while ((p = strchr(p, '^')) != NULL && p[1] != code) ++p;
  if (!p) return;
  p += 2;
  n = strcspn(p, "^");
  while (n > 0 && isspace((unsigned char)*p)) ++p, --n;
  while (n > 0 && (isspace((unsigned char)p[n - 1]) || strchr("/:;,=", p[n - 1]))) --n;
  if (n >= TEXT_MAX) n = TEXT_MAX - 1;
  memcpy(out, p, n);
  out[n] = 0;
}

/* The value of one occurrence of a tag's text: tag + "Z.1.1." + occurrence + ".1". */
static const char* marc_text(const kdz_host* host, const kdz_record* in, const char* tag, int occurrence) {
  char name[32];
  snprintf(name, sizeof name, "%sZ.1.1.%d.1", tag, occurrence);
  return host->get_value(in, name);
}

static void copy_subfield(const kdz_host* host, const kdz_record* in, kdz_record* out,
                          const char* tag, char code, const char* field) {
  char value[TEXT_MAX];
  subfield(marc_text(host, in, tag, 1), code, value);
  host->set_value(out, field, value);
}

static void convert(const kdz_host* host, const kdz_record* in, kdz_record* out,
                    kdz_message_routine message, void* message_data) {
  static const char* const authors[] = {"100", "110", "111", "130"};
  char a[TEXT_MAX], b[TEXT_MAX], title[2 * TEXT_MAX + 1], year[5] = "";
  const char* p;
  size_t i;
  int k;

  host->record_set_kind(out, "A");
  for (i = 0; i < sizeof authors / sizeof authors[0]; ++i) {
    subfield(marc_text(host, in, authors[i], 1), 'a', a);
    if (a[0]) {
      host->set_value(out, "AUTOR", a);
      break;
    }
  }
  if (!*marc_text(host, in, "245", 1)) {
    /* Windows-1250: "Rekord MARC nie ma pola 245 (tytułu)" */
    message(message_data, "Rekord MARC nie ma pola 245 (tytu\xb3u)");
  } else {
    subfield(marc_text(host, in, "245", 1), 'a', a);
    subfield(marc_text(host, in, "245", 1), 'b', b);
    snprintf(title, sizeof title, "%s%s%s", a, a[0] && b[0] ? " " : "", b);
    host->set_value(out, "TYTUL", title);
  }
  copy_subfield(host, in, out, "260", 'a', "MIEJSCE");
  copy_subfield(host, in, out, "260", 'b', "WYDAWCA");
  subfield(marc_text(host, in, "260", 1), 'c', a);
  for (p = a; *p; ++p)
    if (isdigit((unsigned char)p[0]) && isdigit((unsigned char)p[1]) && isdigit((unsigned char)p[2]) &&
        isdigit((unsigned char)p[3])) {
      memcpy(year, p, 4);
      break;
    }
  host->set_value(out, "ROK", year);
  copy_subfield(host, in, out, "020", 'a', "ISBN");
  for (k = 1, i = 1; k <= 200 && i <= 5; ++k) {
    char name[16];
    const char* text = marc_text(host, in, "650", k);
    if (!*text) break;
    subfield(text, 'a', a);
    if (!a[0]) continue;
    snprintf(name, sizeof name, "H.%zu", i++);
    host->set_value(out, name, a);
  }
}

/* Nothing to prepare; a library without initialize would not be used at all. */
EXPORT void initialize(const char* settings_file, const char* section, kdz_message_routine message,
                       void* message_data, const kdz_host* host) {}

EXPORT void translate(const kdz_host* host, kdz_list* input, kdz_list* output,
                      kdz_message_routine message, void* message_data) {
  size_t i, n = host->list_count(input);
  for (i = 0; i < n; ++i)
    convert(host, host->list_record(input, i), host->list_append(output), message, message_data);
}
