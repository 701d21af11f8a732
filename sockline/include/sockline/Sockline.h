#pragma once

// The whole client side of the library.
#include "sockline/Buffer.h"
#include "sockline/ClientSocket.h"
#include "sockline/SocketSettings.h"
