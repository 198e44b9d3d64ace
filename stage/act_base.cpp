/*
 * Gives the actor classes their common parts: the base constructor fetches the process-wide
 * services, then a class's own constructor calls BuildDesc, which lets MakeParamList fill
 * ParamList and parses it into m_Desc. SetParamList writes the string order that ParseParamDesc
 * reads, so the two must change together. The class list owns the objects and deletes them at its
 * own end.
 */
#include "stage/act_base.h"

#include <new>

#include "framework/frame_timer.h"
#include "framework/input.h"
#include "game/play_record.h"
#include "graphics/chara_mgr.h"
#include "graphics/font_gdi.h"
#include "graphics/prim_buffer.h"
#include "graphics/sprite_mgr.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "stage/hit_check.h"
#include "stage/stg_data.h"

// States 1, 2 and 3 take a key, its label and its default in turn; an empty key leads to state 4,
// where the next string is the help text and ends the parse. "N", "k", "l", "d", "", "h" gives one
// triple and help "h"; without "h" the loop runs out and the result is null. The caller owns the
// result.
ActParamDesc* ParseParamDesc(const std::vector<std::string>& list) {
  ActParamDesc* desc = new (std::nothrow) ActParamDesc();
  if (!desc) return nullptr;
  int state = 0;
  for (const std::string& s : list) {
    switch (state) {
      case 0:
        desc->Labels.clear();
        desc->Keys.clear();
        desc->Defaults.clear();
        desc->DisplayName = s;
        state = 1;
        break;
      case 1:
        if (s.empty()) {
          state = 4;
        } else {
          desc->Keys.push_back(s);
          state = 2;
        }
        break;
      case 2:
        desc->Labels.push_back(s);
        state = 3;
        break;
      case 3:
        desc->Defaults.push_back(s);
        state = 1;
        break;
      default:
        desc->HelpText = s;
        return desc;
    }
  }
  delete desc;
  return nullptr;
}

GameAct_Base::GameAct_Base()
    : m_PlayRecord(GetPlayRecord()),
      m_StgData(GetStgData()),
      m_FrameTimer(GetFrameTimer()),
      m_Input(GetInputMgr()),
      m_SpriteMgr(GetSpriteMgr()),
      m_FontGdi(GetFontGdi()),
      m_CharaMgr(GetCharaMgr()),
      m_SoundMgr(GetSoundMgr()),
      m_HitCheck(GetHitCheckWork()),
      m_PrimBuffer(GetPrimBuffer()) {}

GameAct_Base::~GameAct_Base() { delete m_Desc; }

// Must run from the class's own constructor: during the base constructor MakeParamList is still
// pure virtual.
void GameAct_Base::BuildDesc() {
  MakeParamList();
  delete m_Desc;
  m_Desc = ParseParamDesc(ParamList);
}

void GameAct_Base::SetParamList(const char* name, std::initializer_list<ActParamRow> rows,
                                const char* help) {
  ParamList.clear();
  // The extra 3 are the name, the empty key and the help text: two rows give 9 strings.
  ParamList.reserve(rows.size() * 3 + 3);
  ParamList.emplace_back(name);
  for (const ActParamRow& r : rows) {
    ParamList.emplace_back(r.key);
    ParamList.emplace_back(r.label);
    ParamList.emplace_back(r.def);
  }
  ParamList.emplace_back();
  ParamList.emplace_back(help);
}

ActSTG_Base::ActSTG_Base() : m_StgSoundMgr(GetSoundMgr()), m_SoundTable(GetSoundTable()) {}

ActClassList::~ActClassList() { DeleteActClasses(this); }

ActClassList* GetActClassList() {
  static ActClassList instance;
  return &instance;
}

void DeleteActClasses(ActClassList* list) {
  if (!list) return;
  for (GameAct_Base*& entry : list->Classes) {
    delete entry;
    entry = nullptr;
  }
  list->Classes.clear();
}

ActRegistry* GetActRegistry() {
  static ActRegistry instance{GetActClassList()};
  return &instance;
}
