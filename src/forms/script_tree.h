#pragma once
// The compiled form of a script: chains of nodes. An expression is a chain in postfix order, a
// statement sequence is a chain, WHILE and IF nodes hold their parts in their children. A program
// owns its main chain and every procedure; call nodes only point at their procedure.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace forms {

// Operation codes of the nodes. The function codes (18 to 56) are those of the function table.
enum script_op : std::uint8_t {
  OP_WHILE = 0,
  OP_IF = 1,
  OP_CALL = 2,
  OP_ASSIGN = 3,
  OP_LITERAL = 4,
  OP_VARIABLE = 5,
  OP_FIELD = 6,          // POLE as an operand
  OP_EDITABLE = 7,       // EDYTOWALNE as an operand
  OP_OPEN = 8,
  OP_PRINT = 9,
  OP_TRACE = 10,
  OP_CONCAT = 11,        // +
  OP_EQUAL = 12,         // =
  OP_DIFFER = 13,        // #
  OP_GREATER = 14,       // >
  OP_OK = 15,
  OP_NOT = 16,           // !
  OP_OR = 17,
  OP_HEAD = 18,
  OP_TAIL = 19,
  OP_SEP = 20,
  OP_REVERSE = 21,
  OP_UP = 22,
  OP_TA = 23,
  OP_PR = 24,
  OP_POSITION = 25,      // POZYCJA as an operand
  OP_CFG = 26,
  OP_MATCHES = 27,
  OP_POSITION_OF = 28,   // POSITION(sub, s)
  OP_SUCC = 29,
  OP_ADD = 30,
  OP_MUL = 31,
  OP_DIV = 32,
  OP_GT = 33,
  OP_GE = 34,
  OP_ASCII = 35,
  OP_CHR = 36,
  OP_REPLACE = 37,
  OP_TRIM = 38,
  OP_AGREGATE = 39,
  OP_FORM = 40,
  OP_RFORM = 41,
  OP_DATE = 42,
  OP_TIME = 43,
  OP_OMIT = 44,
  OP_SUBFIELD = 45,
  OP_MARKER = 46,
  OP_MAK = 47,
  OP_URI = 48,
  OP_UTF8 = 49,
  OP_SELECT = 50,
  OP_FIRST = 51,
  OP_FIND = 52,
  OP_NEXT = 53,
  OP_LAST = 54,
  OP_EXTERNAL = 55,
  OP_REFERENCES = 56,
  OP_GROUP = 57,         // GRUPA
  OP_SKIP = 58,
  OP_BACK = 59,
  OP_SET_FIELD = 60,     // POLE =
  OP_SET_EDITABLE = 61,  // EDYTOWALNE =
  OP_SET_POSITION = 62,  // POZYCJA =
};

struct script_procedure;

// One node of a compiled program.
struct prog_elem {
  prog_elem() = default;
  prog_elem(const prog_elem&) = delete;
  prog_elem& operator=(const prog_elem&) = delete;
  // Frees the rest of the chain without recursing along it, so a program of any length is safe.
  ~prog_elem();

  std::unique_ptr<prog_elem> next;
  std::string text;                  // the literal of OP_LITERAL
  std::uint8_t op = 0;
  std::uint16_t var = 0;             // variable number of OP_ASSIGN and OP_VARIABLE
  // Set by the compiler on the nodes of "V = V + a + b ...": the OP_VARIABLE of the first V,
  // every OP_CONCAT and the OP_ASSIGN. The run then appends a, b ... to V in place; the value
  // and every limit check stay those of the plain evaluation.
  bool append = false;
  std::unique_ptr<prog_elem> first;  // WHILE, IF: the condition
  std::unique_ptr<prog_elem> second; // WHILE: the body; IF: the then-part
  std::unique_ptr<prog_elem> third;  // IF: the else-part or none
  const script_procedure* procedure = nullptr;  // OP_CALL: the procedure called (not owned)
};

// A parameterless procedure: the variable number of its name and its body.
struct script_procedure {
  std::uint16_t var = 0;
  std::unique_ptr<prog_elem> body;
};

// A compiled program. An empty main block leaves main null; the program itself is still valid.
struct script_program {
  std::unique_ptr<prog_elem> main;
  std::vector<std::unique_ptr<script_procedure>> procedures;
};

// Frees a compiled program and clears the caller's pointer.
void free_script(std::unique_ptr<script_program>& program);

}  // namespace forms
