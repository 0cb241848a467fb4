#pragma once
// A loopback port nobody listens on now, for the test servers that take a port number.
namespace zuva_test {

// The kernel's pick for a socket bound to port 0; 0 when there is none. Another program may take
// it before the caller binds it: callers try again.
int freeLoopbackPort();

}  // namespace zuva_test
