// The system's own Japanese texts (log lines, messages, titles) are written in UTF-8 in the source
// and used as CP932 bytes, the encoding of all engine text. AdvSjisText converts its literal once,
// on first use, with iconv; keep one as a function-local static:
//   static const AdvSjisText kLine(u8"戻り先がないので始めから開始します %x");
//   KuvDebugPrintf(0, 0, kLine.c_str(), point);
#pragma once
#include <string>

class AdvSjisText {
 public:
  explicit AdvSjisText(const char8_t* utf8);
  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Converts UTF-8 to CP932. Characters with no CP932 form become "?".
std::string AdvUtf8ToSjis(const std::string& utf8);
// Converts CP932 to UTF-8 (for what a person or the file system sees). Bad bytes become "?".
std::string AdvSjisToUtf8(const std::string& sjis);
