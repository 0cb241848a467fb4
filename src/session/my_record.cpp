#include "session/my_record.h"
#include "session/text_utils.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace session {

namespace {

// Whole-text match where '*' is any run (none included) and every other character matches itself.
// The classic two-pointer walk: on a mismatch the last '*' takes one more character.
bool starMatch(std::string_view text, std::string_view pattern) {
  std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Backtracking match for PatternNumber: a wildcard first takes nothing, then one more character at
// a time. Positions already known to fail are remembered, so long names cannot blow up the search.
class CaptureMatcher {
 public:
  CaptureMatcher(std::string_view name, std::string_view pattern)
      : name_(name), pattern_(pattern), failed_((name.size() + 1) * (pattern.size() + 1), false) {}

  bool run() { return match(0, 0, 0); }
  std::string_view capture() const { return capture_; }

 private:
  // A wildcard at p that began at start: take nothing more first, then one more character.
  // Failure at (n, p) does not depend on where the run began, so one memo serves both cases.
  bool match(std::size_t n, std::size_t p, std::size_t start) {
    const std::size_t key = n * (pattern_.size() + 1) + p;
    if (failed_[key]) return false;
    if (p == pattern_.size()) {
      if (n == name_.size()) return true;
    } else if (pattern_[p] == '*' || pattern_[p] == '?') {
      if (match(n, p + 1, n)) {
        // A success returns straight up, so this runs once, on the matching path.
        if (p == pattern_.find('?')) capture_ = name_.substr(start, n - start);
        return true;
      }
      if (n < name_.size() && match(n + 1, p, start)) return true;
    } else if (n < name_.size() && name_[n] == pattern_[p] && match(n + 1, p + 1, n + 1)) {
      return true;
    }
    failed_[key] = true;
    return false;
  }

  std::string_view name_, pattern_, capture_;
  std::vector<bool> failed_;
};

}  // namespace

// Fields made in a block, each after a header naming its block; a field from the heap has a null
// header. The block counts its fields not yet deleted, plus kHeld while its record may still make
// fields in it; whoever brings the count to zero gives the block back.
struct my_record::FieldBlock {
  static constexpr std::size_t kHeld = std::size_t(1) << (sizeof(std::size_t) * 8 - 2);
  static constexpr std::size_t kHeader = sizeof(FieldBlock*);
  static constexpr std::size_t kSlot = kHeader + sizeof(my_field);

  explicit FieldBlock(std::size_t capacity) : capacity(capacity) {}

  static FieldBlock* make(std::size_t capacity) {
    return ::new (::operator new(sizeof(FieldBlock) + capacity * kSlot)) FieldBlock(capacity);
  }
  static void release(FieldBlock* block, std::size_t count) {
    if (block->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
      block->~FieldBlock();
      ::operator delete(block);
    }
  }
  // The record gives up its hold: from now on only deletes of its fields count.
  void retire() { release(this, kHeld - used); }
  // The place for the record's next field, in its current block (a new block when that is full),
  // its header written. The field made there is counted by made() once it stands.
  static void* room(my_record& r) {
    static_assert(alignof(my_field) <= kHeader && sizeof(FieldBlock) % alignof(my_field) == 0 &&
                  sizeof(my_field) % alignof(my_field) == 0);
    FieldBlock*& block = r.block_;
    if (!block || block->used == block->capacity) {
      // Room for the fields the vector has room for (or, when it is full, for as many as its next
      // growth adds): a reader that reserves its fields makes them all in one block.
      std::size_t count = r.fields.capacity() - r.fields.size();
      if (count == 0) count = r.fields.size();
      FieldBlock* const fresh = make(std::clamp<std::size_t>(count, 4, 256));
      if (block) block->retire();
      block = fresh;
    }
    char* const slot = block->slot(block->used);
    std::memcpy(slot, &block, sizeof block);
    return slot + kHeader;
  }
  void made() { ++used; }
  char* slot(std::size_t i) { return reinterpret_cast<char*>(this + 1) + i * kSlot; }

  std::atomic<std::size_t> live{kHeld};
  const std::size_t capacity;
  std::size_t used = 0;  // only the record's thread changes it, before it retires the block
};

void* my_field::operator new(std::size_t size) {
  char* slot = static_cast<char*>(::operator new(my_record::FieldBlock::kHeader + size));
  std::memset(slot, 0, my_record::FieldBlock::kHeader);
  return slot + my_record::FieldBlock::kHeader;
}

void my_field::operator delete(void* p) noexcept {
  if (!p) return;
  char* const slot = static_cast<char*>(p) - my_record::FieldBlock::kHeader;
  my_record::FieldBlock* block;
  std::memcpy(&block, slot, sizeof block);
  if (block) my_record::FieldBlock::release(block, 1);
  else ::operator delete(slot);
}

my_record::~my_record() {
  if (!block_) return;
  // The fields still here that were made in the current block end here, and the block is counted
  // down once for all of them; the vector then holds nothing more to delete of them.
  std::size_t ended = 0;
  for (std::unique_ptr<my_field>& f : fields) {
    if (!f) continue;
    FieldBlock* block;
    std::memcpy(&block, reinterpret_cast<char*>(f.get()) - FieldBlock::kHeader, sizeof block);
    if (block != block_) continue;
    f.release()->~my_field();
    ++ended;
  }
  FieldBlock::release(block_, FieldBlock::kHeld - block_->used + ended);
}

my_field* my_record::AddField(std::string_view name, std::string_view value,
                              unsigned char readonly, std::int32_t number) {
  // Made in place with its texts; counted only once it stands.
  std::unique_ptr<my_field> f(::new (FieldBlock::room(*this)) my_field{
      std::string(name), number, readonly, std::string(value), std::string(value)});
  block_->made();
  fields.push_back(std::move(f));
  return fields.back().get();
}

my_field* my_record::FindField(std::string_view name) const {
  for (const auto& f : fields)
    if (f->name == name) return f.get();
  return nullptr;
}

std::string my_record::GetValue(std::string_view name) const {
  const my_field* f = FindField(name);
  return f ? f->value : std::string();
}

my_field* my_record::SetValue(std::string_view name, std::string_view value) {
  if (my_field* f = FindField(name)) {
    f->value = value;
    return nullptr;
  }
  if (value.empty()) return nullptr;
  my_field* f = AddField(name, "", 0, 0);
  f->value = value;
  return f;
}

unsigned char my_record::GetFlag(std::string_view name) const {
  const my_field* f = FindField(name);
  return f ? f->readonly : 0;
}

void my_record::SetFlag(std::string_view name, unsigned char flag) {
  if (my_field* f = FindField(name))
    f->readonly = flag;
  else if (flag != 0)
    AddField(name, "", flag, 0);
}

bool my_record::Modified() const {
  for (const auto& f : fields)
    if (f->name.find('#') == std::string::npos && f->value != f->loaded) return true;
  return false;
}

int my_record::MaxIndex(std::string_view pattern) const {
  int best = 0;
  for (const auto& f : fields) best = std::max(best, PatternNumber(f->name, pattern));
  return best;
}

void my_record::AddError(std::string_view message, std::string_view fieldPatterns) {
  errors.push_back(std::make_unique<my_error>(std::string(message), std::string(fieldPatterns)));
}

void my_record::ClearErrors(std::string_view fieldName) {
  std::erase_if(errors, [&](const std::unique_ptr<my_error>& e) {
    return ErrorConcerns(e->fields, fieldName);
  });
}

void my_record::ClearAllErrors() { errors.clear(); }

void my_record::CopyValues(const my_record& other) {
  // By index: copying a record into itself must not walk a vector that SetValue could grow.
  const std::size_t n = other.fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    const my_field& f = *other.fields[i];
    SetValue(f.name, f.value);
  }
}

bool ErrorConcerns(std::string_view fieldPatterns, std::string_view fieldName) {
  for (const std::string& piece : SplitBars(fieldPatterns, BarList::Pieces))
    if (starMatch(fieldName, piece)) return true;
  return false;
}

int PatternNumber(std::string_view name, std::string_view pattern) {
  CaptureMatcher m(name, pattern);
  if (!m.run()) return 0;
  long long n = 0;
  for (char c : m.capture()) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > INT_MAX) return INT_MAX;
  }
  return int(n);
}

}  // namespace session
