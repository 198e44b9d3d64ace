// Actor class framework: the base of the 46 actor classes, their parameter
// description and the process-wide class list in class-index order.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/math.h"

class Chip;
class PlayRecord;
class StgData;
class FrameTimer;
class InputMgr;
class DX9_CSpriteMgr;
class Font_Gdi;
class DX9_CCharaMgr;
class DS8_CSoundMgr;
class HitCheckWork;
class DX9_CPrimBuffer;
class SoundTable;

// One key/label/default triple of a class description.
struct ActParamRow {
  const char* key;
  const char* label;
  const char* def;
};

// Parsed form of a class's ParamList: one label, key and default per triple.
struct ActParamDesc {
  std::string DisplayName;
  std::vector<std::string> Labels;
  std::vector<std::string> Keys;
  std::vector<std::string> Defaults;
  std::string HelpText;
};

// ParamList: display name, then key/label/default triples, then an empty key,
// then the help text. Null when the strings end before the help text.
ActParamDesc* ParseParamDesc(const std::vector<std::string>& list);

// One object per class, shared by every chip of every chara bound to it; a
// chip's own state lives in the chip. The class list deletes the objects
// through this base, so the destructor is virtual.
class GameAct_Base {
 public:
  GameAct_Base();
  virtual ~GameAct_Base();
  GameAct_Base(const GameAct_Base&) = delete;
  GameAct_Base& operator=(const GameAct_Base&) = delete;

  // Fills ParamList; called only from the class constructor.
  virtual void MakeParamList() = 0;
  // Per-frame behaviour of one live chip in view; the result is not used.
  virtual bool Action(Chip* chip) = 0;
  // After hit detection, for every chip still alive; the result is not used.
  virtual bool AfterAction(Chip* chip) = 0;

  const ActParamDesc* Desc() const { return m_Desc; }

  // Runtime services for the classes (stage/act_services.cpp).
  // A new play chip, acting from the next frame; null for chara index -1,
  // and null while kMaxPlayChips play chips exist.
  Chip* CreateChip(int32_t charaIndex, Chip* parent, const plat::Matrix& m);
  // How many chips of a chara one creation by the creator (a burst, a fan,
  // a funnel set) may make of the n its data asks for: at most
  // kMaxChipsPerCreation, and none of a chara that does not exist.
  int32_t CreationCount(Chip* creator, int32_t charaIndex, int32_t n) const;
  // The first draw-list chip whose chara has attr (GameInt 0); with from,
  // the nearest of them on screen, the earlier on a tie.
  Chip* FindNearestChip(int32_t attr, const Chip* from) const;
  Chip* FindChipByClassName(const std::string& name) const;
  int32_t CountChipByClassName(const std::string& name) const;
  // The pointer is an entry of this frame's DrawChipList (never dereferenced).
  bool IsChipInDrawList(const Chip* chip) const;
  // The same, and that entry still carries the serial remembered with it.
  bool IsChipInDrawList(const Chip* chip, uint32_t serial) const;
  // The chip's parent when it is still in this frame's DrawChipList.
  Chip* ParentInDrawList(const Chip* chip) const;
  // True only when the chip's motion had already finished.
  bool StepMotion(Chip* chip);

  PlayRecord* m_PlayRecord;
  StgData* m_StgData;
  FrameTimer* m_FrameTimer;
  InputMgr* m_Input;
  DX9_CSpriteMgr* m_SpriteMgr;
  Font_Gdi* m_FontGdi;
  DX9_CCharaMgr* m_CharaMgr;
  DS8_CSoundMgr* m_SoundMgr;
  HitCheckWork* m_HitCheck;
  DX9_CPrimBuffer* m_PrimBuffer;
  std::vector<std::string> ParamList;

 protected:
  // The tail of every class constructor: MakeParamList, then parse it.
  void BuildDesc();
  // ParamList := display name, the triples, the empty key, the help text.
  void SetParamList(const char* name, std::initializer_list<ActParamRow> rows, const char* help);

  ActParamDesc* m_Desc = nullptr;  // owned
};

// Base of the shooter actors.
class ActSTG_Base : public GameAct_Base {
 public:
  ActSTG_Base();

  // False when no player shot hit the chip this frame.
  bool TakeDamage(Chip* chip, int32_t explosionChara, int32_t damageSound, int32_t explosionSound,
                  const float flash[4]);
  // True when the chip has just been taken out of play off the field.
  bool CullOffField(Chip* chip);

  DS8_CSoundMgr* m_StgSoundMgr;
  SoundTable* m_SoundTable;
};

// The class objects by class index; an entry may be null.
class ActClassList {
 public:
  ActClassList() = default;
  ~ActClassList();  // DeleteActClasses
  ActClassList(const ActClassList&) = delete;
  ActClassList& operator=(const ActClassList&) = delete;

  std::vector<GameAct_Base*> Classes;

  size_t size() const { return Classes.size(); }
  GameAct_Base* operator[](size_t i) const { return i < Classes.size() ? Classes[i] : nullptr; }
};

ActClassList* GetActClassList();

// Destroys every class object of the list and empties it.
void DeleteActClasses(ActClassList* list);

class ActRegistry {
 public:
  ActClassList* m_List = nullptr;
  // Replaces the list's objects by the 46 classes in class-index order.
  // Defined with the actor classes.
  bool CreateActClasses();
};

ActRegistry* GetActRegistry();

// Limits on chips made during play, far above what a stage needs: a count
// from data (a burst of 100000) must not freeze a frame or take gigabytes.
// Past them creations are refused, with one diagnostic per chara.
constexpr int32_t kMaxPlayChips = 4096;
constexpr int32_t kMaxChipsPerCreation = kMaxPlayChips;

// Number of actor classes the game is built with.
constexpr int kActClassCount = 46;
