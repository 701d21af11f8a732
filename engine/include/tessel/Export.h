#pragma once

// The engine library is built with hidden visibility; the classes and functions
// that the client and the scripts' hosts use carry this mark.
#define TQ_API __attribute__((visibility("default")))
