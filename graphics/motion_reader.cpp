#include "graphics/chara.h"
bool DX9_CMotion::Read(ParseThread*) { return false; }
