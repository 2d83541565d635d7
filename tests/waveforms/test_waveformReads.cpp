#include "waveformReadSupport.h"
