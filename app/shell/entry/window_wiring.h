#pragma once

// Where the features of a window meet: the entry sets every hooks struct on a
// window of the program as it starts (its session port, the home shell's
// profile and moments entries, the profile screens' and the moments feed's
// ways into calls, moments and the chat's player).
//
// Main thread.

class WindowContext;

namespace WindowWiring {

// Sets the program's hooks on `window`; hooks the window already has (a
// test's) stay.
void wire(WindowContext &window);

} // namespace WindowWiring
