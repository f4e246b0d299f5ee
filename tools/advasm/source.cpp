// The source reader: splits lines into labels, mnemonics or directives and operands, and drives
// the Program builder. Every mistake is reported with the file and line it was found on.
#include "advasm/source.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script/command_table.h"

namespace advasm {
namespace {

// Only the view shrinks, so the result still points into the caller's buffer. '\r' counts as blank
// so that lines ending in CRLF, which are split at '\n' alone, lose their last byte here.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// An empty string is refused before s[0] is read. The loop tests the first character again,
// harmlessly, since every start character is also a valid inner one.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// "r" followed by decimal digits.
bool IsRegisterName(std::string_view s) {
  if (s.size() < 2 || s[0] != 'r') return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// operand() tests for registers, "ebp" and "none" before it looks in the symbol table, so a symbol
// with such a name could never be reached. Any "r" plus digits is reserved, even r999, which is no
// register; "r1x" is free.
bool IsReservedName(std::string_view s) { return IsRegisterName(s) || s == "ebp" || s == "none"; }

// The line without its comment (";" outside a quoted string).
std::string_view StripComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\') {
      // Skips the escaped character, so the \" in "a\";b" does not end the string and the ";"
      // after it stays text. Outside quotes a backslash has no such effect.
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

// Operands separated by commas outside quotes and brackets.
std::vector<std::string_view> SplitOperands(std::string_view rest) {
  // The pieces are views into the line and live no longer than it does. Blank input gives no
  // operands, while "r0," gives "r0" and an empty piece, which one_line() rejects.
  std::vector<std::string_view> out;
  rest = Trim(rest);
  if (rest.empty()) return out;
  bool quoted = false;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (quoted) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(Trim(rest.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last operand has no comma after it, so it is added here; after a trailing comma it is the
  // empty piece.
  out.push_back(Trim(rest.substr(start)));
  return out;
}

// One entry of the name space that labels, texts, files and Mem.dat tables share. kind tells which
// of the four value fields counts; the others keep their defaults.
struct Symbol {
  enum class Kind { Label, Text, File, Mem } kind;
  Label label;
  Text text;
  File file;
  uint32_t mem = 0;
  // False only for a label that has been mentioned but not yet placed. The other kinds are created
  // already defined, so they must stand above their first use.
  bool defined = false;
  int line = 0;  // where it was defined or first used
};

// Assembles one source in a single pass: run() feeds lines to one_line(), which places labels and
// hands the rest to directive() or instruction(), and these call the Program at once. Labels alone
// may be used before they are defined, because a Program label has its number before it has a
// place. Helpers throw Error with a bare reason; run() adds the file and line. Use an object for
// one run only, since the result is moved out of it.
class Assembler {
 public:
  explicit Assembler(std::string_view file_name) : file_(file_name) {}

  Program run(std::string_view source) {
    std::string_view rest = source;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a UTF-8 byte-order mark
    while (true) {
      // Counted before the line is read, so numbers start at 1 and line_ is right for any error or
      // symbol that the line gives rise to.
      ++line_;
      const size_t nl = rest.find('\n');
      const std::string_view text = rest.substr(0, nl);
      try {
        one_line(text);
      } catch (const Error& e) {
        fail(e.what());
      }
      // Tested after the line is handled, so a last line without '\n' is still assembled.
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    // Must come before build(): both would refuse an unplaced label, but this one knows its name
    // and the line of its first use, while an error from build() is reported at the last line
    // read.
    check_labels();
    // A trial build whose bytes are thrown away. It makes mistakes that show only in the whole
    // program surface here, with the file name, and not later in the caller's own build or write.
    try {
      (void)p_.build();
    } catch (const Error& e) {
      fail(e.what());
    }
    // p_ is a member, so without the move the whole Program would be copied.
    return std::move(p_);
  }

 private:
  [[noreturn]] void fail(const std::string& reason) const { fail_at(line_, reason); }
  [[noreturn]] void fail_at(int line, const std::string& reason) const {
    throw Error(std::string(file_) + ":" + std::to_string(line) + ": " + reason);
  }

  void one_line(std::string_view text) {
    text = Trim(StripComment(text));
    // Leading label definitions: "name:".
    while (!text.empty()) {
      size_t n = 0;
      while (n < text.size() && IsIdentChar(text[n])) ++n;
      // Stops at the first word that is not a label. In "a: b: nop" both names are bound to the
      // same offset and "nop" remains. A directive stops at once, because "." is no identifier
      // character and n is 0.
      if (n == 0 || n >= text.size() || text[n] != ':' || !IsIdentStart(text[0])) break;
      define_label(text.substr(0, n));
      text = Trim(text.substr(n + 1));
    }
    if (text.empty()) return;
    size_t n = 0;
    while (n < text.size() && text[n] != ' ' && text[n] != '\t') ++n;
    const std::string_view word = text.substr(0, n);
    const std::vector<std::string_view> args = SplitOperands(text.substr(n));
    for (std::string_view a : args)
      if (a.empty()) throw Error("empty operand");
    // word has at least one character: text is trimmed and not empty, so it cannot begin with the
    // blank that ends the word.
    if (word[0] == '.')
      directive(word, args);
    else
      instruction(word, args);
  }

  // --- symbols ------------------------------------------------------------------------------

  void check_new_name(std::string_view name) {
    if (!IsIdentifier(name)) throw Error("\"" + std::string(name) + "\" is not a valid name");
    if (IsReservedName(name)) throw Error("\"" + std::string(name) + "\" is a reserved name");
  }

  // Finds a label or creates it on first mention, whether that is a use or the definition. Labels
  // are therefore numbered in order of first mention, not of position: if "jz done, r0" comes
  // before "loop:", done gets the lower number.
  Symbol& label_symbol(std::string_view name) {
    auto it = symbols_.find(name);
    if (it == symbols_.end()) {
      check_new_name(name);
      // The name is checked first, so a bad one takes no label number. line_ is the first use for
      // now; define_label() replaces it with the line of the definition.
      Symbol s{Symbol::Kind::Label, p_.label(), {}, {}, 0, false, line_};
      it = symbols_.emplace(std::string(name), s).first;
    }
    if (it->second.kind != Symbol::Kind::Label)
      throw Error("\"" + std::string(name) + "\" is not a label (defined on line " + std::to_string(it->second.line) +
                  ")");
    return it->second;
  }

  void define_label(std::string_view name) {
    Symbol& s = label_symbol(name);
    if (s.defined)
      throw Error("label \"" + std::string(name) + "\" is defined twice (first on line " + std::to_string(s.line) +
                  ")");
    s.defined = true;
    s.line = line_;
    // Binds at the current code offset, so the label means the next instruction emitted, on this
    // line or a later one.
    p_.bind(s.label);
  }

  // For names that must be new: texts, files and Mem.dat tables. If such a name was used earlier,
  // operand() has already taken it for a label, and the message then says "used as a label on
  // line" with that first use.
  Symbol& new_symbol(std::string_view name, Symbol::Kind kind) {
    check_new_name(name);
    auto it = symbols_.find(name);
    if (it != symbols_.end())
      throw Error("\"" + std::string(name) + "\" is already " +
                  (it->second.defined ? "defined on line " : "used as a label on line ") +
                  std::to_string(it->second.line));
    Symbol s{kind, {}, {}, {}, 0, true, line_};
    // The reference stays valid while other symbols are added, because std::map does not move its
    // nodes. The caller fills in the value through it.
    return symbols_.emplace(std::string(name), s).first->second;
  }

  void check_labels() const {
    const Symbol* first = nullptr;
    std::string name;
    // The map runs in name order, so the lines are compared to report the undefined label that was
    // used first in the source.
    for (const auto& [n, s] : symbols_)
      if (s.kind == Symbol::Kind::Label && !s.defined && (!first || s.line < first->line)) {
        first = &s;
        name = n;
      }
    if (first) fail_at(first->line, "undefined label \"" + name + "\"");
  }

  // --- tokens -------------------------------------------------------------------------------

  static int64_t number(std::string_view t) {
    // s loses its sign and prefix below; t keeps the token as written for the messages.
    std::string_view s = t;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
    unsigned long long v = 0;
    // from_chars takes no minus sign for an unsigned type, so "--5" is refused. On overflow it
    // still consumes all the digits, so a number that is too long passes this test and gets the
    // range message below.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || end != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
      throw Error("\"" + std::string(t) + "\" is not a number");
    // The two signs have different limits: -0x80000000 and 0xFFFFFFFF are accepted, -0x80000001 is
    // not. Callers that cast to uint32_t get the two's complement word, so -1 and 4294967295 give
    // the same bits.
    if (ec == std::errc::result_out_of_range || v > 0xFFFFFFFFull || (negative && v > 0x80000000ull))
      throw Error("immediate " + std::string(t) + " is out of range (-2147483648..4294967295)");
    return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  }

  // Only chooses the path: "12ab" looks numeric and then fails in number() with a proper message.
  // A lone "-" does not.
  static bool looks_numeric(std::string_view t) {
    if (t.empty()) return false;
    const char c = (t[0] == '-' || t[0] == '+') && t.size() > 1 ? t[1] : t[0];
    return c >= '0' && c <= '9';
  }

  static std::string quoted(std::string_view t) {
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') throw Error("bad string " + std::string(t));
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      char c = t[i];
      if (c == '"') throw Error("stray quote in " + std::string(t));
      if (c == '\\') {
        // The character after the backslash would be the closing quote, as in "a\", so there is
        // nothing left inside the string to escape.
        if (i + 2 >= t.size()) throw Error("a string ends in a backslash");
        c = t[++i];
        switch (c) {
          case '\\':
          case '"':
            break;
          case 'n':
            c = '\n';
            break;
          case 'r':
            c = '\r';
            break;
          case 't':
            c = '\t';
            break;
          default:
            throw Error(std::string("unknown escape \\") + c);
        }
      }
      out.push_back(c);
    }
    return out;
  }

  // Leading zeros are allowed, so r007 is r7. The range test comes before the cast, which
  // therefore cannot cut the number short.
  static int register_number(std::string_view t) {
    if (!IsRegisterName(t)) throw Error("\"" + std::string(t) + "\" is not a register (r0..r254)");
    const int64_t n = number(t.substr(1));
    if (n >= kRegisterCount) throw Error("register " + std::string(t) + " is out of range r0..r254");
    return static_cast<int>(n);
  }

  // A number or the index of a Mem.dat table.
  int64_t offset_value(std::string_view t) {
    // A table name stands for the index of its first word, so mem[r1+tbl] reads tbl's word number
    // V[1]. The table must be defined above; an unknown name is an error here, not a new label.
    if (looks_numeric(t)) return number(t);
    auto it = symbols_.find(t);
    if (it == symbols_.end() || it->second.kind != Symbol::Kind::Mem)
      throw Error("\"" + std::string(t) + "\" is not a number or a Mem.dat table");
    return it->second.mem;
  }

  // Narrows to int without wrapping. A plain cast could turn 4294967296 - 1 into -1 or a large
  // value into a small valid one; the largest int instead stays far outside every operand field,
  // so the range check of the Program still refuses it.
  static int small(int64_t v) { return v > 0x7FFFFFFF || v < -0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v); }

  // Bracketed forms: user[rN] sys[rN] stack[N] local[N] temp[rN] temp[rN+ebp+H] mem[rN+H] memi[rN+H].
  Operand bracketed(std::string_view t) {
    const size_t open = t.find('[');
    if (t.back() != ']') throw Error("\"" + std::string(t) + "\" lacks its closing ]");
    const std::string_view kind = t.substr(0, open);
    // With "[" found and "]" as the last character, the length cannot go below zero; "user[]"
    // gives an empty string, which register_number() refuses.
    const std::string_view inside = Trim(t.substr(open + 1, t.size() - open - 2));
    if (kind == "user") return user(register_number(inside));
    if (kind == "sys") return sys(register_number(inside));
    if (kind == "stack") return stack(small(number(inside)));
    if (kind == "local") return local(small(number(inside)));
    if (kind != "temp" && kind != "mem" && kind != "memi") throw Error("unknown operand \"" + std::string(t) + "\"");
    int r = -1;
    bool frame = false;
    int64_t h = 0;
    bool has_h = false;
    std::string_view rest = inside;
    while (true) {
      const size_t plus = rest.find('+');
      const std::string_view term = Trim(rest.substr(0, plus));
      if (term.empty()) throw Error("empty term in \"" + std::string(t) + "\"");
      // Terms may come in any order, so temp[4+ebp+r1] equals temp[r1+ebp+4]. The first register
      // is the base; a second one falls through to the offset and is refused there, being neither
      // a number nor a table.
      if (IsRegisterName(term) && r < 0)
        r = register_number(term);
      else if (term == "ebp" && !frame)
        frame = true;
      else if (!has_h) {
        h = offset_value(term);
        has_h = true;
      } else
        throw Error("too many terms in \"" + std::string(t) + "\"");
      if (plus == std::string_view::npos) break;
      rest = rest.substr(plus + 1);
    }
    if (r < 0) throw Error("\"" + std::string(t) + "\" needs a register");
    if (kind == "temp") {
      // An offset field of 0 means "without ebp", so temp[r1+ebp+0] cannot be encoded and would
      // silently read TempMemory[V[1]].
      if (frame && (!has_h || h == 0)) throw Error("temp[rN+ebp+H] needs an offset H of 1..4095");
      if (!frame && has_h) throw Error("temp[] takes an offset only with ebp: temp[rN+ebp+H]");
      return temp(r, small(h));
    }
    if (frame) throw Error("ebp has no place in " + std::string(kind) + "[]");
    return kind == "mem" ? mem(r, small(h)) : mem_indirect(r, small(h));
  }

  Operand operand(std::string_view t) {
    // The order of these tests matters: strings come first because they may hold any character,
    // even "[", and fixed names come before symbols. Text and file literals add their entry to the
    // tables right here.
    if (t[0] == '"') return p_.text(quoted(t));
    if (t.size() > 1 && t[0] == 'f' && t[1] == '"') return p_.file(quoted(t.substr(1)));
    if (t[0] == '$') return strvar(small(number(t.substr(1))));
    if (looks_numeric(t)) return imm(number(t));
    if (t == "none") return kNone;
    if (t == "ebp") return ebp();
    if (IsRegisterName(t)) return reg(register_number(t));
    if (t.find('[') != std::string_view::npos) return bracketed(t);
    if (!IsIdentifier(t)) throw Error("unknown operand \"" + std::string(t) + "\"");
    auto it = symbols_.find(t);
    // Every unknown identifier is taken for a label. A misspelt name thus passes here and is
    // reported by check_labels() as undefined, at this line.
    if (it == symbols_.end()) return label_symbol(t).label;  // a label defined further on
    const Symbol& s = it->second;
    switch (s.kind) {
      case Symbol::Kind::Label:
        // A symbol as an operand is always an immediate: a label gives its number, a text its byte
        // offset, a table its first index. A file's record number is settled only when the names
        // are sorted.
        return s.label;
      case Symbol::Kind::Text:
        return s.text;
      case Symbol::Kind::File:
        return s.file;
      case Symbol::Kind::Mem:
        return imm(s.mem);
    }
    return kNone;
  }

  // --- directives -----------------------------------------------------------------------------

  static void count(std::string_view name, const std::vector<std::string_view>& args, size_t lo, size_t hi) {
    if (args.size() < lo || args.size() > hi)
      throw Error(std::string(name) + " takes " +
                  (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                  " operands, not " + std::to_string(args.size()));
  }

  void directive(std::string_view name, const std::vector<std::string_view>& args) {
    if (name == ".stamp") {
      count(name, args, 1, 1);
      p_.set_stamp(static_cast<uint32_t>(number(args[0])));
    } else if (name == ".entry") {
      count(name, args, 1, 1);
      if (!IsIdentifier(args[0])) throw Error(".entry takes a label name");
      // The entry label may be defined further down; if it never is, check_labels() reports this
      // line.
      p_.set_entry(label_symbol(args[0]).label);
    } else if (name == ".scramble") {
      scramble(args);
    } else if (name == ".scratch") {
      count(name, args, 1, 1);
      p_.set_scratch_register(args[0] == "none" ? -1 : register_number(args[0]));
    } else if (name == ".text") {
      count(name, args, 2, 3);
      Symbol& s = new_symbol(args[0], Symbol::Kind::Text);
      // The optional number stands in the middle: .text name, 7, "abc". Without it the Program
      // numbers the text itself.
      s.text = args.size() == 3 ? p_.text(quoted(args[2]), static_cast<uint32_t>(number(args[1])))
                                : p_.text(quoted(args[1]));
    } else if (name == ".file") {
      count(name, args, 2, 2);
      Symbol& s = new_symbol(args[0], Symbol::Kind::File);
      s.file = p_.file(quoted(args[1]));
    } else if (name == ".mem") {
      if (args.size() < 2) throw Error(".mem takes a name and at least one word");
      std::vector<int32_t> words;
      for (size_t i = 1; i < args.size(); ++i)
        words.push_back(static_cast<int32_t>(static_cast<uint32_t>(number(args[i]))));
      Symbol& s = new_symbol(args[0], Symbol::Kind::Mem);
      s.mem = p_.mem_words(words);
    } else if (name == ".word") {
      if (args.empty()) throw Error(".word takes at least one word");
      // The words go into the code as they are, with no check against an operation's layout.
      for (std::string_view a : args) p_.raw(static_cast<uint32_t>(number(a)));
    } else {
      throw Error("unknown directive " + std::string(name));
    }
  }

  // Without operands all four tables are switched on, otherwise just those named. Nothing here
  // switches one off, so several .scramble lines add up.
  void scramble(const std::vector<std::string_view>& args) {
    if (args.empty()) {
      p_.set_scrambled(true);
      return;
    }
    for (std::string_view a : args) {
      if (a == "text")
        p_.set_scrambled(Table::Text, true);
      else if (a == "file")
        p_.set_scrambled(Table::File, true);
      else if (a == "point")
        p_.set_scrambled(Table::Point, true);
      else if (a == "mem")
        p_.set_scrambled(Table::Mem, true);
      else
        throw Error("unknown table \"" + std::string(a) + "\" (text, file, point, mem)");
    }
  }

  // --- instructions ---------------------------------------------------------------------------

  static const AdvCoreOpInfo* find_op(std::string_view word) {
    // The exact name wins; otherwise "op_" is put in front, so "call" and "op_call" both find the
    // same operation.
    if (const AdvCoreOpInfo* op = AdvCoreOpFindByName(word)) return op;
    return AdvCoreOpFindByName("op_" + std::string(word));
  }

  void instruction(std::string_view word, const std::vector<std::string_view>& args) {
    const AdvCoreOpInfo* op = find_op(word);
    if (!op) throw Error("unknown instruction \"" + std::string(word) + "\"");
    switch (op->layout) {
      case ADV_OP_LAYOUT_CALL:
        return call(args);
      case ADV_OP_LAYOUT_LABEL_COND: {
        count(word, args, 2, 2);
        const Label l =
            looks_numeric(args[0]) ? Label{static_cast<uint32_t>(number(args[0]))} : label_symbol(args[0]).label;
        p_.jz(l, operand(args[1]));
        return;
      }
      case ADV_OP_LAYOUT_RAW_REG: {
        count(word, args, 1, 1);
        const int r = register_number(args[0]);
        // These operations take a bare register, not an operand, so "lnot stack[0]" is refused.
        // Any number in this layout other than ADV_OP_LNOT is emitted as neg.
        op->number == ADV_OP_LNOT ? p_.lnot(r) : p_.neg(r);
        return;
      }
      default: {
        // The operation table sets how many operands are needed; whether each kind fits is left to
        // Program::op().
        count(word, args, op->words, op->words);
        std::vector<Operand> operands;
        for (std::string_view a : args) operands.push_back(operand(a));
        p_.op(op->number, operands);
        return;
      }
    }
  }

  // call NAME, rN[, arguments...]: the arguments are pushed last first, then op_call.
  void call(const std::vector<std::string_view>& args) {
    if (args.size() < 2) throw Error("call takes a command and a result register: call NAME, rN, ...");
    uint32_t code;
    if (looks_numeric(args[0])) {
      code = static_cast<uint32_t>(number(args[0]));
    } else {
      const AdvCommandInfo* info = AdvCommandFindByName(args[0]);
      if (!info) throw Error("unknown command \"" + std::string(args[0]) + "\"");
      code = info->code;
    }
    const int result = register_number(args[1]);
    std::vector<Operand> values;
    // All operands are read in written order before the first push, so inline texts and new labels
    // are numbered as they appear in the source, although the pushes run backwards.
    for (size_t i = 2; i < args.size(); ++i) values.push_back(operand(args[i]));
    // Tests i and then lowers it, so the unsigned index ends after 0 without wrapping inside the
    // body, and an empty list pushes nothing. With arguments a, b, c the pushes are c, b, a.
    for (size_t i = values.size(); i-- > 0;) p_.push(values[i]);
    p_.call(code, result);
  }

  // A view, not a copy: the name passed in must outlive the Assembler.
  std::string_view file_;
  int line_ = 0;
  Program p_;
  // std::less<> lets find() take a string_view without building a std::string for each lookup.
  std::map<std::string, Symbol, std::less<>> symbols_;
};

}  // namespace

Program AssembleSource(std::string_view source, std::string_view file_name) { return Assembler(file_name).run(source); }

// Reads the whole file in binary mode, so its bytes reach the reader unchanged on every platform.
// The path is the name shown in messages, and the temporary strings passed below live until
// AssembleSource() returns.
Program AssembleFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path.string() + ": cannot open the source");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw Error(path.string() + ": cannot read the source");
  return AssembleSource(text.str(), path.string());
}

}  // namespace advasm
