#include "features/InstanceBusName.h"

const char* InstanceBusNameText()
{
#ifdef KAVORA_MPRIS
    return "org.mpris.MediaPlayer2.kavoraradio"; // the name TMprisService publishes under
#else
    return "net.kavora.radio";
#endif
}
