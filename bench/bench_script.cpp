// bench_script [RECORDS]: a display-style script of 50 lines, compiled once, run by EXECUTE over
// RECORDS records (10,000 by default); prints the records per second.
// bench_script --walk: a script walking every occurrence of a group (with a sub-group in each) over
// a record of 900 and one of 9,000 occurrences; prints the fastest of five runs of each and their
// ratio, which stays near 10 while walking is linear.
// bench_script --faulty [BYTES]: one faulty line of BYTES (1 MB by default) compiled as a script,
// as an action file and as a form description, each through the capped box the program shows;
// prints the seconds of each (the fastest of three) and the size of the box, which stays within
// twenty messages of a few hundred characters.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "forms/act_tcp.h"
#include "forms/actions.h"
#include "forms/capped_messages.h"
#include "forms/form_compiler.h"
#include "platform/codepage.h"
#include "forms/script_compiler.h"

namespace {

// A catalogue display: heading, title, edition, subjects and notes from repeated fields with
// subfields, in the way display formats of retrieved records are written.
const char* const kScript =
    "PROCEDURE NAZWA\n"                                              //  1
    "BEGIN\n"                                                        //  2
    "  N = TRIM(SUBFIELD(POLE, 'a'))\n"                              //  3
    "  D = SUBFIELD(POLE, 'd')\n"                                    //  4
    "  IF D # '' N = N + ' (' + D + ')' ENDIF\n"                     //  5
    "END\n"                                                          //  6
    "PROCEDURE HASLA\n"                                              //  7
    "BEGIN\n"                                                        //  8
    "  H = ''\n"                                                     //  9
    "  GRUPA('S')\n"                                                 // 10
    "  WHILE OK\n"                                                   // 11
    "    H = SEP(H, '; ', OMIT(REPLACE(POLE, '^x', ' -- ')))\n"      // 12
    "    SKIP\n"                                                     // 13
    "  ENDDO\n"                                                      // 14
    "  BACK\n"                                                       // 15
    "END\n"                                                          // 16
    "BEGIN\n"                                                        // 17
    "  GRUPA('A')\n"                                                 // 18
    "  IF OK NAZWA PRINT(UP(HEAD(N, ',')) + TAIL(N, ',')) ENDIF\n"   // 19
    "  BACK\n"                                                       // 20
    "  GRUPA('T')\n"                                                 // 21
    "  T = SUBFIELD(POLE, 'a')\n"                                    // 22
    "  B = SUBFIELD(POLE, 'b')\n"                                    // 23
    "  C = SUBFIELD(POLE, 'c')\n"                                    // 24
    "  BACK\n"                                                       // 25
    "  T = SEP(T, ' : ', B)\n"                                       // 26
    "  PRINT(SEP(T, ' / ', C))\n"                                    // 27
    "  GRUPA('E')\n"                                                 // 28
    "  E = SEP(SUBFIELD(POLE, 'a'), ' : ', SUBFIELD(POLE, 'b'))\n"   // 29
    "  R = SUBFIELD(POLE, 'c')\n"                                    // 30
    "  IF GT(R, '1990') E = E + ' [nowsze]' ENDIF\n"                 // 31
    "  BACK\n"                                                       // 32
    "  PRINT(SEP(E, ', ', R))\n"                                     // 33
    "  HASLA\n"                                                      // 34
    "  IF H # '' PRINT('Hasla: ' + H) ENDIF\n"                       // 35
    "  GRUPA('U') U = '' WHILE OK U = SEP(U, ', ', POLE) SKIP ENDDO\n"  // 36
    "  BACK\n"                                                       // 37
    "  PRINT(PR('UKD: ', U))\n"                                      // 38
    "  GRUPA('N')\n"                                                 // 39
    "  I = '0'\n"                                                    // 40
    "  WHILE OK\n"                                                   // 41
    "    I = SUCC(I)\n"                                              // 42
    "    IF MATCHES(POLE, '*Bibliogr*') PRINT('Bibliografia.')\n"    // 43
    "    ELSE PRINT(I + '. ' + POLE) ENDIF\n"                        // 44
    "    SKIP\n"                                                     // 45
    "  ENDDO\n"                                                      // 46
    "  BACK\n"                                                       // 47
    "  PRINT('Strony: ' + FORM(REKORD, 'AAA') + ' s.')\n"            // 48
    "  PRINT(REVERSE(N) + ' -- ' + DIV(MUL(I, '100'), '3', '1'))\n"  // 49
    "END\n";                                                         // 50

// Builds record i with the groups the script reads: A, T, E, S, U and N. There are 1 + i % 4 S
// occurrences, e.g. i = 6 gives 3. The year is 1950 + i % 70, so some records pass the script's
// GT(R, '1990') test and some do not. N.2 contains "Bibliogr.", so each record takes both branches
// of the MATCHES test.
void fill(session::my_record& r, int i) {
  const std::string n = std::to_string(i);
  r.AddField("A.1", "^aKowalski" + n + ", Jan^d1900-1980");
  r.AddField("T.1", "^aTytul dziela " + n + "^bpodtytul^cJan Kowalski");
  r.AddField("E.1", "^aWarszawa^bWydawnictwo " + n + "^c" + std::to_string(1950 + i % 70));
  for (int s = 1; s <= 1 + i % 4; ++s)
    r.AddField("S." + std::to_string(s), "^aHaslo " + std::to_string(s) + "^xhistoria");
  for (int u = 1; u <= 2; ++u) r.AddField("U." + std::to_string(u), "821.162.1-" + n);
  for (int k = 1; k <= 3; ++k)
    r.AddField("N." + std::to_string(k), k == 2 ? "Bibliogr. s. 200" : "Uwaga " + n);
}

// The fastest of five walks over a record of k occurrences, in seconds.
double walk(int k) {
  // k occurrences of group A, each with one AB sub-occurrence. They are added from k down to 1, so
  // the insertion order is the reverse of the occurrence numbers.
  session::my_record record;
  for (int i = k; i >= 1; --i) {
    record.AddField("A." + std::to_string(i), std::to_string(i));
    record.AddField("AB." + std::to_string(i) + ".1", "b");
  }
  std::vector<std::string> messages;
  auto hook = [&](const std::string& m) { messages.push_back(m); };
  // Counts the A occurrences in N, sums their values in S, and enters sub-group B inside each.
  // Only N is printed, so the output must equal k.
  std::istringstream in(
      "BEGIN N = '0' S = '0' GRUPA('A')\n"
      "WHILE OK N = SUCC(N) S = ADD(S, POLE) GRUPA('B') S = S + POLE BACK SKIP ENDDO\n"
      "PRINT(N) END\n");
  auto program = forms::compile_script(in, {}, "walk.scr", hook);
  // A failed compilation gives -1, and main reports it.
  if (!program) return -1;
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    // The same record is run each round; only the fastest round counts.
    const auto lines = forms::EXECUTE(&record, program.get(), "", "", {}, hook, {}, nullptr);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Each run must print one line equal to k, e.g. "900"; anything else gives -1.
    if (lines.size() != 1 || lines[0] != std::to_string(k)) return -1;
  }
  return best;
}

// The fastest of three compilations of text by compile (given a capped box's hook), in seconds;
// box holds the text of the last one's box.
template <class Compile>
double compileFaulty(const std::string& text, std::string& box, Compile compile) {
  // Runs the compilation three times and keeps the fastest.
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    // Cleared each round so a round that reports nothing leaves box empty, not holding the
    // previous round's text.
    box.clear();
    const auto start = std::chrono::steady_clock::now();
    {
      // The callback keeps only the last text it is given. The object lives only in the inner
      // block, so the timing includes the end of its life.
      forms::CappedMessages messages([&](const std::string& m) { box = m; });
      compile(text, messages.hook());
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The last line of a box ("Dalszych komunikatów: N").
std::string lastLine(const std::string& box) { return box.substr(box.find_last_of('\n') + 1); }

// The line is built by whole repetitions, so it can pass bytes by part of one unit. For example,
// bytes = 5 gives ") ) ) ", 6 bytes.
int faulty(std::size_t bytes) {
  std::string statements, elements;
  while (statements.size() < bytes) statements += ") ";  // a statement that is none, twice a character
  while (elements.size() < bytes) elements += "MULTILINE ";
  std::string box;
  struct Row {
    const char* what;
    double seconds;
    std::string box;
  };
  std::vector<Row> rows;
  // The same faulty statements are compiled as a script and, with a "[CHANGE *]" heading in front,
  // as an action file.
  rows.push_back({"script", compileFaulty("BEGIN\n" + statements + "\nEND\n", box,
                                          [](const std::string& text, const forms::ScriptMessageHook& hook) {
                                            std::istringstream in(text);
                                            forms::compile_script(in, {}, "faulty.scr", hook);
                                          }),
                  box});
  rows.push_back({"action file", compileFaulty("[CHANGE *]\nBEGIN\n" + statements + "\nEND\n", box,
                                               [](const std::string& text, const forms::ScriptMessageHook& hook) {
                                                 std::istringstream in(text);
                                                 forms::load_actions(in, "faulty.act", hook);
                                               }),
                  box});
  // The form description uses the MULTILINE line, and its compiler takes the text directly instead
  // of a stream.
  rows.push_back({"form description", compileFaulty("BEGIN\n" + elements + "\nEND\n", box,
                                                    [](const std::string& text, const forms::FormMessageSink& sink) {
                                                      forms::compile_form_text(text, sink);
                                                    }),
                  box});
  for (const Row& r : rows)
    std::printf("%-16s line of %zu bytes: %.3f s, box of %zu bytes, %s\n", r.what, bytes, r.seconds,
                r.box.size(), platform::cp1250ToUtf8(lastLine(r.box)).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --faulty may be followed by a size. A size that is zero, negative or not a number (atoll gives
  // 0) prints usage and exits with 2.
  if (argc >= 2 && std::string(argv[1]) == "--faulty") {
    const long long bytes = argc > 2 ? std::atoll(argv[2]) : (1 << 20);
    if (bytes <= 0) {
      std::fprintf(stderr, "bench_script --faulty [BYTES]\n");
      return 2;
    }
    return faulty(std::size_t(bytes));
  }
  // --walk is accepted only on its own.
  if (argc == 2 && std::string(argv[1]) == "--walk") {
    // Ten times the occurrences should cost about ten times the time if walking is linear;
    // quadratic walking would give about 100.
    const double small = walk(900), large = walk(9000);
    if (small < 0 || large < 0) {
      std::fprintf(stderr, "the walk did not count its occurrences\n");
      return 1;
    }
    std::printf("walk of 900 occurrences: %.4f s\nwalk of 9000 occurrences: %.4f s\n", small, large);
    std::printf("ratio 9000/900: %.1f\n", large / small);
    return 0;
  }
  // A count that is missing gives 10000. A count that is not a number (atoi gives 0) or negative
  // is refused below.
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (count <= 0) {
    std::fprintf(stderr, "bench_script [RECORDS]\n");
    return 2;
  }
  std::vector<std::string> messages;
  auto hook = [&](const std::string& m) { messages.push_back(m); };
  std::istringstream in(kScript);
  // If compilation fails, every message is printed before exit.
  auto program = forms::compile_script(in, {}, "bench.scr", hook);
  if (!program) {
    for (const auto& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    return 1;
  }
  // All records are built before the clock starts, so only EXECUTE is timed.
  std::vector<std::unique_ptr<session::my_record>> records;
  records.reserve(count);
  for (int i = 0; i < count; ++i) {
    records.push_back(std::make_unique<session::my_record>());
    fill(*records.back(), i);
  }

  std::size_t lines = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i)
    lines += forms::EXECUTE(records[i].get(), program.get(), std::to_string(100 + i % 900), "",
                            {}, hook, {}, nullptr)
                 .size();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Freed only after the timing, so freeing is not counted.
  forms::free_script(program);

  // Any message during the runs makes the bench fail; only the first is shown.
  if (!messages.empty()) {
    std::fprintf(stderr, "%s\n", messages.front().c_str());
    return 1;
  }
  // The guard avoids dividing by zero when a run is too fast for the clock.
  std::printf("%d records, %zu lines, %.3f s, %.0f records per second\n", count, lines, seconds,
              seconds > 0 ? count / seconds : 0.0);
  return 0;
}
