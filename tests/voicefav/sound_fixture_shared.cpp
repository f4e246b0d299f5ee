// The sound tests' fixture, built into this test program too.
#include "sound/sound_fixture.cpp"
