// Helpers of the game-data load (Game_Main::LoadGameData).
#pragma once
#include <cstdint>
#include <string>

class ActClassList;
class DX9_CChara;
class Framework;

inline constexpr const char* kInfoCharaName = "BRASSWREN_INFO";
inline constexpr const char* kFlowClassName = "BRASSWREN(設定)";
// The game-flow table: integer entries 0..34, float entries 0..5.
inline constexpr int32_t kFlowIntCount = 35;
inline constexpr int32_t kFlowFloatCount = 6;

// The first name of the sorted listing of the stage folder on disk, else
// "ArcFiles\STGData\stg\BrassWren.stg" (which may come from an archive).
std::string GetStgFilePath();
// The chara of the lowest slot whose name is exactly name, or null.
DX9_CChara* FindCharaByName(Framework* fw, const std::string& name);
// Bound to the settings class and holding every entry of the table.
bool IsFlowTableChara(const DX9_CChara* chara, const ActClassList* classes);
// The play record's six difficulty factors from the table's floats.
void SetLevelFactor(Framework* fw, const DX9_CChara* info);
