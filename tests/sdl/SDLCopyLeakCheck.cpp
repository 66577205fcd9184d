// The sanitized program of the player's SDL road has no leak check at its
// end. SDL 1.2 keeps blocks of its own (its thread list's lock, made at
// SDL_Init) in its own data past SDL_Quit; once a player unloads its copy
// they are unreferenced, and the leak check, run later, cannot tell whose
// they were (the code that made them is no longer mapped, and this
// compiler's runtime cannot name an unmapped module in a suppression). The
// engine's own code is leak-checked in the other sanitized programs; here
// AddressSanitizer and UndefinedBehaviorSanitizer watch the road itself.
// (In the program of the tree without the sanitizers nothing asks.)
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
