#pragma once
// Whose a failure of a task is. Every raise and every error text of a task
// names its kind (there is no default), so a new failure must choose and no
// text can keep the kind of an earlier one.
// - Refusal: the user's file, settings or system would not do (a codec,
//   filter or muxer that cannot take them, a damaged input under -xerror, a
//   file or folder the system will not read or write): told plainly, with
//   what to change.
// - Fault: the program failed itself (memory, a library call that must not
//   fail, a state that must not occur): worth an error report.
enum class TFailureKind { Refusal, Fault };
