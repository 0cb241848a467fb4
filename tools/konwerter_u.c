/*
 * A sample converter library, and the example for anyone writing one. It reads MARC records
 * (kind "U", fields named as the programs' MARC reader names them: tag + "Z.1.1." + occurrence +
 * ".1" holding "^a... ^b...", a control field its text as it stands) and writes book records with
 * the field names of the demo catalogue's book form:
 *   AUTOR   100 ^a              TYTUL  245 ^a ^b ^c, with the record's punctuation (see title_of)
 *   MIEJSCE 260 ^a              WYDAWCA 260 ^b          ROK 260 ^c (its first four digits)
 *   ISBN    020 ^a (its first word, without a qualifier such as "(oprawa)")
 *   H.1 ... H.5  the ^a of each 650
 *   JEZYK   008/35-37, lower-cased, when it is three letters (not blanks or fill characters): a
 *           MARC language code, as the demo catalogue's dictionary of languages holds them
 * A record without 245 is still converted, after a message through the routine the program gave.
 *
 * What it writes depends on the "do" of its settings section:
 *   do=A (any letters): one book of kind "A" for each record, for a letter-typed catalogue.
 *   do empty: a chain for a classic catalogue. A record in a series (490 ^a, else 830 ^a) gives
 *     the series first, as a record of its own (TYTUL the series title, ROK the book's year,
 *     DOK_IDT "SERIA:" + the title), then the book (DOK_IDT its 001). The
 *     program links the book to the series, whether the series was saved now or found in the
 *     catalogue already.
 * A library file is loaded once however many sections name it, so one file serves one of the two:
 * for the other, a section names the second copy the build makes (konwerter_u_klasyczny.so).
 *
 * Settings: [KONWERTER1] dll=konwerter_u.so, z=U, do=A; [KONWERTER2] dll=konwerter_u_klasyczny.so,
 * z=U, do= (a name without a folder is taken from the program's folder). Build:
 * cc -shared -fPIC -I<src> konwerter_u.c -o konwerter_u.so
 */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "retrieval/kdz_dll_api.h"

#define EXPORT __attribute__((visibility("default")))
#define TEXT_MAX 2048

/* The mode of the first section that named this file: 0 none yet, 'A' books, 'S' chains. */
static char mode = 0;
static char mode_section[128];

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

/* The title statement of 245 into out (size TITLE_MAX): its ^a, ^b and ^c in the record's order,
 * each as the record writes it, the punctuation that ends one kept ("Pan Tadeusz :", "wierszem /")
 * and a blank between. A record that leaves the mark out gets the one the title page would show:
 * " : " before the ^b, " / " before the ^c. */
#define TITLE_MAX (3 * TEXT_MAX + 16)
static void title_of(const char* text, char* out) {
  const char* p = text;
  size_t used = 0;
  out[0] = 0;
  while ((p = strchr(p, '^')) != NULL) {
    const char code = p[1];
    const char* from;
    size_t n;
    if (code == 0) break;
    from = p + 2;
    n = strcspn(from, "^");
    p = from + n;
    if (code != 'a' && code != 'b' && code != 'c') continue;
    while (n > 0 && isspace((unsigned char)*from)) ++from, --n;
    while (n > 0 && isspace((unsigned char)from[n - 1])) --n;
    if (n == 0) continue;
    if (n >= TEXT_MAX) n = TEXT_MAX - 1;
    if (used + 3 + n >= TITLE_MAX) break;
    if (used > 0) {
      const int marked = strchr(":;=/,.", out[used - 1]) != NULL;
      const char* join = marked || code == 'a' ? " " : code == 'b' ? " : " : " / ";
      memcpy(out + used, join, strlen(join));
      used += strlen(join);
    }
    memcpy(out + used, from, n);
    used += n;
    out[used] = 0;
  }
}

static void copy_subfield(const kdz_host* host, const kdz_record* in, kdz_record* out,
                          const char* tag, char code, const char* field) {
  char value[TEXT_MAX];
  subfield(marc_text(host, in, tag, 1), code, value);
  host->set_value(out, field, value);
}

/* The first four digits in a row of 260 ^c ("1999." gives 1999, "cop. 2005" gives 2005) into
 * year (5 bytes); "" when there are none. */
static void year_of(const kdz_host* host, const kdz_record* in, char* year) {
  char c[TEXT_MAX];
  const char* p;
  year[0] = 0;
  subfield(marc_text(host, in, "260", 1), 'c', c);
  for (p = c; *p; ++p)
    if (isdigit((unsigned char)p[0]) && isdigit((unsigned char)p[1]) && isdigit((unsigned char)p[2]) &&
        isdigit((unsigned char)p[3])) {
      memcpy(year, p, 4);
      year[4] = 0;
      return;
    }
}

static void convert(const kdz_host* host, const kdz_record* in, kdz_record* out,
                    kdz_message_routine message, void* message_data) {
  static const char* const authors[] = {"100", "110", "111", "130"};
  char a[TEXT_MAX], title[TITLE_MAX], year[5], language[4] = "";
  const char* fixed = marc_text(host, in, "008", 1);
  size_t i, n;
  int k;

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
    title_of(marc_text(host, in, "245", 1), title);
    host->set_value(out, "TYTUL", title);
  }
  copy_subfield(host, in, out, "260", 'a', "MIEJSCE");
  copy_subfield(host, in, out, "260", 'b', "WYDAWCA");
  year_of(host, in, year);
  host->set_value(out, "ROK", year);
  subfield(marc_text(host, in, "020", 1), 'a', a);
  n = strcspn(a, " \t");
  a[n] = 0;
  host->set_value(out, "ISBN", a);
  for (k = 1, i = 1; k <= 200 && i <= 5; ++k) {
    char name[16];
    const char* text = marc_text(host, in, "650", k);
    if (!*text) break;
    subfield(text, 'a', a);
    if (!a[0]) continue;
    snprintf(name, sizeof name, "H.%zu", i++);
    host->set_value(out, name, a);
  }
  if (strlen(fixed) >= 38) {
    for (i = 0; i < 3 && isalpha((unsigned char)fixed[35 + i]); ++i)
      language[i] = (char)tolower((unsigned char)fixed[35 + i]);
    if (i == 3) host->set_value(out, "JEZYK", language);
  }
}

/* The book's series, for a chain: the ^a of 490, else of 830, into out; "" when none. */
static void series_of(const kdz_host* host, const kdz_record* in, char* out) {
  subfield(marc_text(host, in, "490", 1), 'a', out);
  if (!out[0]) subfield(marc_text(host, in, "830", 1), 'a', out);
}

/* The series record and the book of one MARC record, parent first. */
static void convert_chain(const kdz_host* host, const kdz_record* in, kdz_list* output,
                          kdz_message_routine message, void* message_data) {
  char series[TEXT_MAX], idt[TEXT_MAX + 8], year[5];
  kdz_record* book;

  series_of(host, in, series);
  if (series[0]) {
    kdz_record* s = host->list_append(output);
    year_of(host, in, year);
    snprintf(idt, sizeof idt, "SERIA:%s", series);
    host->set_value(s, "DOK_IDT", idt);
    host->set_value(s, "TYTUL", series);
    host->set_value(s, "ROK", year);
  }
  book = host->list_append(output);
  /* The control number as it stands: the program trims its blanks for the tab's caption. */
  host->set_value(book, "DOK_IDT", marc_text(host, in, "001", 1));
  convert(host, in, book, message, message_data);
}

/* Whether [section] of the settings file exists with an empty (or no) "do": the chain mode. Only
 * the file's own sections are read (the program's settings may pull further files in; a section
 * of this library kept in one of those gives books). Names compare without regard to case. */
static int wants_chain(const char* file, const char* section) {
  char line[1024];
  int in_section = 0, found = 0, chain = 0;
  FILE* f = file ? fopen(file, "rb") : NULL;
  if (!f || !section) {
    if (f) fclose(f);
    return 0;
  }
  while (fgets(line, sizeof line, f)) {
    char *p = line, *end;
    line[strcspn(line, "\r\n")] = 0;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '[') {
      end = strchr(p, ']');
      if (end) *end = 0;
      in_section = strcasecmp(p + 1, section) == 0;
      if (in_section) found = 1, chain = 1;
    } else if (in_section && strncasecmp(p, "do", 2) == 0) {
      p += 2;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p != '=') continue;
      for (++p; *p == ' ' || *p == '\t'; ++p) {
      }
      chain = *p == 0;
    }
  }
  fclose(f);
  return found && chain;
}

/* Reads which of the two this section wants. A second section wanting the other one is told
 * that this file already serves the first. */
EXPORT void initialize(const char* settings_file, const char* section, kdz_message_routine message,
                       void* message_data, const kdz_host* host) {
  const char wanted = wants_chain(settings_file, section) ? 'S' : 'A';
  char text[512];
  (void)host;
  if (!mode) {
    mode = wanted;
    snprintf(mode_section, sizeof mode_section, "%s", section ? section : "");
  } else if (mode != wanted) {
    /* Windows-1250: "...inne "do" niż [...]; biblioteka wczytana raz służy tylko jednej z nich:
     * ta sekcja niech poda drugą kopię biblioteki (konwerter_u_klasyczny.so)" */
    snprintf(text, sizeof text,
             "konwerter_u: sekcja [%s] podaje inne \"do\" ni\xbf [%s]; biblioteka wczytana raz s\xb3u\xbfy tylko "
             "jednej z nich: ta sekcja niech poda drug\xb9 kopi\xea biblioteki (konwerter_u_klasyczny.so)",
             section ? section : "", mode_section);
    message(message_data, text);
  }
}

EXPORT void translate(const kdz_host* host, kdz_list* input, kdz_list* output,
                      kdz_message_routine message, void* message_data) {
  size_t i, n = host->list_count(input);
  for (i = 0; i < n; ++i) {
    const kdz_record* in = host->list_record(input, i);
    if (mode == 'S') {
      convert_chain(host, in, output, message, message_data);
    } else {
      kdz_record* out = host->list_append(output);
      host->record_set_kind(out, "A");
      convert(host, in, out, message, message_data);
    }
  }
}
