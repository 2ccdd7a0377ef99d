#pragma once
#include "scene/World.h"
