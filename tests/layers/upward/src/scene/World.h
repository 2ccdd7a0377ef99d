#pragma once
#include "core/Clock.h"
#include "app/Application.h"
