/*
 * Turns each chara's parameter texts into typed vectors, guided by the keys of the class it is
 * bound to. Binding stores the index of the class found by display name, and conversion looks the
 * class up by that index, so binding has to run first. A key's first letter picks the destination
 * vector and the digits after it the element, while its position picks the text. The number
 * parsers report no errors, so malformed text still converts.
 */
#include "stage/chara_param.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "graphics/chara.h"
#include "graphics/chara_game_def.h"
#include "graphics/chara_mgr.h"
#include "stage/act_base.h"

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t SkipSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  return i;
}

bool StartsHex(std::string_view s) { return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

}  // namespace

int32_t ParseIntC(std::string_view s) {
  size_t i = SkipSpace(s);
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  // 2^31 is the magnitude of the lowest int32_t, so one cap serves both signs: "2147483648" ends
  // as 2147483647 and "-2147483648" as itself. Capping after each digit keeps the int64_t product
  // far from overflow.
  constexpr int64_t kMax = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > kMax) v = kMax;  // keeps walking the digits, saturated
  }
  if (neg) return v >= kMax ? std::numeric_limits<int32_t>::min() : int32_t(-v);
  return v >= kMax ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

float ParseFloatC(std::string_view s) {
  size_t i = SkipSpace(s);
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string_view body = s.substr(i);
  double d = 0.0;
  std::chars_format fmt = std::chars_format::general;
  // from_chars in hex format expects no prefix: "0x1.8p1" is read as "1.8p1" and gives 3.
  if (StartsHex(body)) {
    fmt = std::chars_format::hex;
    body.remove_prefix(2);
  }
  const char* first = body.data();
  const char* last = body.data() + body.size();
  auto [ptr, ec] = std::from_chars(first, last, d, fmt);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the exponent's sign tells which.
    bool tiny = false;
    // The scan stops at ptr, the end of the matched number, so trailing junk is not searched for
    // an exponent. "1e-400" becomes 0 and "1e400" the largest float.
    for (const char* p = first; p < ptr; ++p) {
      if ((fmt == std::chars_format::hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E')) &&
          p + 1 < ptr && p[1] == '-') {
        tiny = true;
      }
    }
    d = tiny ? 0.0 : double(std::numeric_limits<float>::max());
  } else if (ec != std::errc()) {
    d = 0.0;  // no number: "0x" alone, letters, nothing
  }
  // A value such as 1e39 fits a double but not a float, so it is capped before the cast; "inf" in
  // the text stays infinite.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    d = std::numeric_limits<float>::max();
  float f = static_cast<float>(d);
  return neg ? -f : f;
}

void SplitIntList(std::string_view text, std::vector<int32_t>& list) {
  list.clear();
  char token[256];
  size_t len = 0;
  bool any = false;  // the token has at least one byte, kept or cut
  auto flush = [&] {
    // "1,,2" gives two entries, but a token of blanks alone holds bytes and so adds a 0.
    if (any) list.push_back(ParseIntC(std::string_view(token, len)));
    len = 0;
    any = false;
  };
  for (char c : text) {
    if (c == ',') {
      flush();
      continue;
    }
    any = true;
    if (len < sizeof token - 1) token[len++] = c;
  }
  flush();
}

const ActParamDesc* GetClassDesc(const ActClassList* list, int32_t index) {
  if (!list || index < 0) return nullptr;
  const GameAct_Base* cls = (*list)[size_t(index)];
  return cls ? cls->Desc() : nullptr;
}

int32_t FindClassIndexByName(const ActClassList* list, std::string_view name) {
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i) {
    const ActParamDesc* d = GetClassDesc(list, int32_t(i));
    if (d && d->DisplayName == name) return int32_t(i);
  }
  return 0;
}

void BindCharaClass(CharaGameDef* chara, const ActClassList* list) {
  if (chara) chara->ClassIndex = FindClassIndexByName(list, chara->ClassName);
}

bool ConvCharaParam(CharaGameDef* chara, const ActClassList* list) {
  if (!chara) return false;
  static const std::vector<std::string> kNoKeys;
  const ActParamDesc* d = GetClassDesc(list, chara->ClassIndex);
  const std::vector<std::string>& keys = d ? d->Keys : kNoKeys;

  // The key with its letter read as "0": only the digits that follow count.
  auto number = [](const std::string& key) {
    std::string_view rest = std::string_view(key).substr(key.empty() ? 0 : 1);
    size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    // A key without digits counts as 0, and a sign ends the digits, so the result is never
    // negative.
    return ParseIntC(rest.substr(0, n));
  };
  int32_t maxI = 0, maxF = 0, maxS = 0;
  // The highest number per letter sizes its vector, so the second pass can index without a check.
  // Keys I1 and I3 give ParamI four elements, with 0 and 2 left at 0; without keys each vector
  // still has one.
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    int32_t n = number(key);
    if (key[0] == 'I' && n > maxI) maxI = n;
    if (key[0] == 'F' && n > maxF) maxF = n;
    if (key[0] == 'S' && n > maxS) maxS = n;
  }
  chara->ParamI.assign(size_t(maxI) + 1, 0);
  chara->ParamF.assign(size_t(maxF) + 1, 0.0f);
  chara->ParamS.assign(size_t(maxS) + 1, std::string());
  for (auto& a : chara->ParamA) a.clear();

  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = keys[i];
    if (key.empty()) continue;
    const std::string empty;
    // There may be fewer values than keys: the missing ones read as empty text.
    const std::string& v = i < chara->ParamValues.size() ? chara->ParamValues[i] : empty;
    int32_t n = number(key);
    switch (key[0]) {
      case 'I':
        chara->ParamI[size_t(n)] = ParseIntC(v);
        break;
      case 'F':
        chara->ParamF[size_t(n)] = ParseFloatC(v);
        break;
      case 'S':
        chara->ParamS[size_t(n)] = v;
        break;
      case 'A':
        // Lists past the last one do not exist: such a key is skipped.
        if (n < CharaGameDef::kParamLists) SplitIntList(v, chara->ParamA[size_t(n)]);
        break;
      default:
        break;
    }
  }
  return true;
}

void SetCharaActIndex(DX9_CCharaMgr* charas, const ActClassList* list) {
  if (!charas) return;
  // BindCharaClass accepts a null chara, so no test is needed here.
  for (int32_t i = 0; i < charas->GetCharaCount(); ++i) BindCharaClass(charas->GetChara(i), list);
}

void ConvAllCharaParam(DX9_CCharaMgr* charas, const ActClassList* list) {
  if (!charas) return;
  for (int32_t i = 0; i < charas->GetCharaCount(); ++i) {
    if (DX9_CChara* c = charas->GetChara(i)) ConvCharaParam(c, list);
  }
}
