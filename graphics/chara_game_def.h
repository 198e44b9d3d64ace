// Placeholder of a chara's game definition (flags, numbers, texts, class and
// converted parameters); the stage-data work replaces it.
#pragma once

struct CharaGameDef {};
