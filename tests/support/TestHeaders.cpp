// The translation unit that the test programs' precompiled headers are built
// from; it holds nothing of its own.
