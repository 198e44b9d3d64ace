/*
 * Owns the stage's sound definitions and turns an index into a play call on the sound manager
 * taken at construction.
 */
#include "sound/sound_table.h"

#include "sound/sound_mgr.h"

SoundTable::SoundTable(DS8_CSoundMgr* mgr) : m_SoundMgr(mgr) {}
SoundTable::SoundTable() : SoundTable(GetSoundMgr()) {}
SoundTable::~SoundTable() = default;

int SoundTable::Play(int index) {
  const SoundDef* def = GetDef(index);
  // An empty slot comes back from GetDef as null, so it ends here just like an index out of range.
  if (!def || !m_SoundMgr) return -1;
  return m_SoundMgr->Play(def->file, def, def->track, def->loops, def->volume);
}

void SoundTable::Clear() { m_Defs.clear(); }

int SoundTable::AddDef(std::unique_ptr<SoundDef> def) {
  m_Defs.push_back(std::move(def));
  return GetCount() - 1;
}

const SoundDef* SoundTable::GetDef(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_Defs[static_cast<size_t>(index)].get();
}

SoundTable* GetSoundTable() {
  static SoundTable instance;
  return &instance;
}
