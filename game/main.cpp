#include "Game.h"

#include "core/EngineCore.h"

int main(int argc, char* argv[]) { return Engine::main(argc, argv, Game::hooks()); }
