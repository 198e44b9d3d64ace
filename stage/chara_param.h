// Binding of charas to actor classes by display name, and conversion of their
// parameter texts into the typed vectors the actors read.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CharaGameDef;
class ActClassList;
class DX9_CCharaMgr;
struct ActParamDesc;

// Index of the first class whose description has exactly this display name;
// 0 when none does. Empty entries and classes without a description are
// passed over.
int32_t FindClassIndexByName(const ActClassList* list, std::string_view name);

// The description of the class at index, or null.
const ActParamDesc* GetClassDesc(const ActClassList* list, int32_t index);

// ClassIndex := FindClassIndexByName(ClassName).
void BindCharaClass(CharaGameDef* chara, const ActClassList* list);

// ParamValues -> ParamI, ParamF, ParamS, ParamA by the keys of the chara's
// class. False only for a missing chara.
bool ConvCharaParam(CharaGameDef* chara, const ActClassList* list);

// Over every chara of the manager (after a successful parse, in this order):
// bind each to its class, then convert its parameters.
void SetCharaActIndex(DX9_CCharaMgr* charas, const ActClassList* list);
void ConvAllCharaParam(DX9_CCharaMgr* charas, const ActClassList* list);

// Empties the list, then appends the integer of every non-empty
// comma-separated token (a token is cut at 255 bytes).
void SplitIntList(std::string_view text, std::vector<int32_t>& list);

// The C library's atoi and atof read in the C locale, whatever the process
// locale: leading blanks skipped, trailing junk ignored, no digits give 0;
// out-of-range values saturate.
int32_t ParseIntC(std::string_view text);
float ParseFloatC(std::string_view text);
