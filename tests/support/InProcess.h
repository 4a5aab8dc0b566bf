// For test programs that are toolkit applications: their ApiMain runs the GoogleTest cases
// while the toolkit is starting up, and the program then ends with the cases' result.
#ifndef QUILLBY_TESTS_INPROCESS_H
#define QUILLBY_TESTS_INPROCESS_H

// Runs every test case (GTEST_FILTER applies) and ends the process with 0 if all passed.
[[noreturn]] void RunTestsAndExit();

// Round-trips the toolkit's connection, so that everything other clients did before is in
// its queue, then pumps once.
void SyncAndPump();

// How often the toolkit has called ApiEnd: this library's ApiEnd counts, and stands in for
// the toolkit's default one.
extern int ApiEndCalls;

#endif
