# Fails with MESSAGE: a test that stands for tests that could not be built.
message(FATAL_ERROR "${MESSAGE}")
