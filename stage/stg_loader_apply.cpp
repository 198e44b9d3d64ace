// Hand-over of the parsed records to the tables that own them, in file
// order. Runs on the parse thread: it builds plain records only (unloaded
// models, motions and sprite definitions); nothing here touches the GPU.
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "stage/chip.h"
#include "stage/scene.h"
#include "stage/stg_loader.h"

int32_t STG_Loader::ApplyTo() {
  int32_t result = kStgLoadRunning;
  if (DX9_CCharaMgr* mgr = m_Targets.Charas) {
    for (auto& rec : m_Parsed.Charas) {
      int32_t slot = mgr->NewChara();
      if (slot < 0) {
        result = kStgLoadCharaFailed;  // every chara slot in use
        break;
      }
      if (!rec) {
        // The erased slot keeps the numbering in step with the file.
        mgr->RequestEraseChara(slot);
        continue;
      }
      DX9_CChara* chara = mgr->GetChara(slot);
      if (!chara) continue;
      chara->Name = rec->Name;
      chara->SetModelNum(int32_t(rec->Models.size()));
      for (size_t i = 0; i < rec->Models.size(); ++i) {
        if (rec->Models[i]) chara->SetModel(int32_t(i), new DX9_CModel(*rec->Models[i]));
      }
      static_cast<CharaGameDef&>(*chara) = std::move(rec->Def);
    }
    for (auto& motion : m_Parsed.Motions) mgr->AppendMotion(motion ? new DX9_CMotion(*motion) : nullptr);
    m_Parsed.Charas.clear();
    m_Parsed.Motions.clear();
  }
  if (DX9_CSpriteMgr* sprites = m_Targets.Sprites) {
    for (auto& s : m_Parsed.Sprites) {
      if (s)
        sprites->AppendSpriteDef(s->ImageSet, s->Layer);
      else
        sprites->AppendSpriteDef("", "", true);
    }
    m_Parsed.Sprites.clear();
  }
  if (STG_SceneList* list = m_Targets.Scenes) {
    for (auto& rec : m_Parsed.Scenes) {
      if (!rec) {
        list->Scenes.push_back(nullptr);
        continue;
      }
      STG_Scene* scene = list->GetScene(list->AddScene(rec->Name, false));
      if (!scene) continue;
      scene->SceneWord = rec->SceneWord;
      scene->SceneWord2 = rec->SceneWord2;
      scene->CameraRotation = rec->CameraRotation;
      scene->CameraPosition = rec->CameraPosition;
      scene->EyeOffset = rec->EyeOffset;
      scene->SpriteIds = std::move(rec->SpriteIds);
      scene->CharaIds = std::move(rec->CharaIds);
      scene->MotionIds = std::move(rec->MotionIds);
      for (StgLayerRec& l : rec->Layers) {
        int32_t li = scene->AddLayer(l.Name, l.Enabled);
        STG_Layer* layer = scene->Layers[size_t(li)];
        for (const StgChipRec& c : l.Chips) {
          // Refused indices (-1 or no such slot) create no chip.
          if (Chip* chip = Chip::Create(layer->CharaMgr, c.CharaIndex, c.Start)) layer->AddChip(chip);
        }
      }
    }
    list->UsedScenes = m_Parsed.UsedScenes;
    m_Parsed.Scenes.clear();
    m_Parsed.UsedScenes.clear();
  }
  return result;
}
