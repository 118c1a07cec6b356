#pragma once
// The program's run, in its fixed order: the profiler scope "Main"; the program's folder made the
// working folder; the application made (a failure is reported and ends the run); its start-up, the
// window's title, the main loop (a failure is reported, the application destroyed); the application
// destroyed; the profiling report written after a normal run.
#include <functional>
#include <memory>

namespace velko::game {

class GameApp;

using GameAppMaker = std::function<std::unique_ptr<GameApp>()>;

// 0 after a normal run, -1 after a reported failure. The maker stands for the application's own
// construction (tests give one of a derived class).
int run_game(const GameAppMaker& make_app);
int run_game();

} // namespace velko::game
