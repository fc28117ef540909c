// The TEV data manager: everything other layers use.
#pragma once

#include "book.hpp"
#include "messages.hpp"
#include "names.hpp"
#include "storage.hpp"
#include "work_array.hpp"
