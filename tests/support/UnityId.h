#pragma once
// Test files keep their helpers and tests in `namespace { namespace SEEKSCAPE_UNITY_ID {`. A batch that
// compiles several test files as one names that namespace uniquely per file; a file compiled alone
// keeps the name as written. SEEKSCAPE_UNITY_NAME gives the name as the compiler spells it in
// function names, for tests that read those.
#define SEEKSCAPE_TEST_STRINGIZE_(x) #x
#define SEEKSCAPE_TEST_STRINGIZE(x) SEEKSCAPE_TEST_STRINGIZE_(x)
#define SEEKSCAPE_UNITY_NAME SEEKSCAPE_TEST_STRINGIZE(SEEKSCAPE_UNITY_ID)
