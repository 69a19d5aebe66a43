/*
 * Starts the program by handing the engine the game's hooks.
 */
#include "Game.h"

#include "engine/EngineCore.h"

int main(int argc, char* argv[]) { return Engine::main(argc, argv, Game::hooks()); }
