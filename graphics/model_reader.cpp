#include "graphics/chara.h"
bool DX9_CModel::Read(ParseThread*) { return false; }
