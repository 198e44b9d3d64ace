/*
 * Lists a folder's names, tells a game folder by its ArcFiles subfolder, and asks the sprite and
 * chara managers whether loads are pending.
 */
#include "framework/file_util.h"

#include "framework/framework.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/files.h"
#include "platform/find.h"

bool GetFileList(const std::string& folder, std::vector<std::string>* names) {
  std::vector<plat::FindEntry> entries;
  if (!names || !plat::FindFiles(folder, &entries)) return false;
  for (const plat::FindEntry& e : entries) {
    if (e.nameCp932 == "." || e.nameCp932 == "..") continue;
    if (e.attributes == plat::kFileAttrDirectory) continue;
    // Names are appended, so whatever the caller's list already held stays in front.
    names->push_back(e.nameCp932);
  }
  return true;
}

bool IsGameFolder(const std::string& folder) { return !plat::ResolveAssetFolder("ArcFiles", folder).empty(); }

bool IsLoading(Framework* fw) {
  return fw->m_SpriteMgr->IsLoading() || fw->m_CharaMgr->IsModelLoading() ||
         fw->m_CharaMgr->IsMotionLoading();
}

// A null manager counts as not waiting here, whereas IsLoading needs both pointers set.
bool IsWaitingOnWorkers(Framework* fw) {
  return (fw->m_SpriteMgr && fw->m_SpriteMgr->IsWaitingOnLoader()) ||
         (fw->m_CharaMgr && fw->m_CharaMgr->IsWaitingOnWorker());
}
