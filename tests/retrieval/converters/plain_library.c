/* A library that defines nothing of its own but links one that exports initialize and translate:
 * looking them up in it must find nothing. */
int kdz_test_plain_marker(void) { return 1; }
