#pragma once
// A value given to an option that does not read as the option's kind (a
// number, a time, a date): the mistake is the giver's, not the program's.
// The value parsers of OptionTable raise it with a text that names the
// option and the value ("Expected integer for ac but found two", "Invalid
// duration specification for t: abc"); whoever reads an option text tells
// it as a refusal of that value.
#include "platform/rtl/Exceptions.h"

TARNELLO_EXCEPTION_CLASS(EOptionValueError, EConvertError);
