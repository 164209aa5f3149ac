#include "platform/posix/posix_parts.h"
