// The game's sounds by index, in the order of the stage file's sound list.
// The stage loader fills it: Clear, then one AddDef per entry (a null
// definition for a placeholder entry, which keeps its index but plays nothing).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DS8_CSoundMgr;

struct SoundDef {
  std::string file;       // relative to the sound folder, the system's bytes
  int32_t volume = 10000; // 0..10000, clamped when played
  int32_t track = -1;     // 0..31; below 0: the first free effect track
  int32_t loops = 1;      // plays: 1 once, -1 endless, 0 none
};

class SoundTable {
 public:
  explicit SoundTable(DS8_CSoundMgr* mgr);
  SoundTable();  // takes the process sound manager
  ~SoundTable();

  // Track index, or -1 when nothing was started (bad index, empty slot).
  int Play(int index);
  void Clear();
  int GetCount() const { return static_cast<int>(m_Defs.size()); }

  // Appends a slot; null makes an empty one. Returns the new index.
  int AddDef(std::unique_ptr<SoundDef> def);
  // The definition at index, or null (out of range or empty slot).
  const SoundDef* GetDef(int index) const;

 private:
  DS8_CSoundMgr* m_SoundMgr;
  std::vector<std::unique_ptr<SoundDef>> m_Defs;
};

SoundTable* GetSoundTable();
