"""The captions by which a test finds the program's windows, and the words
the program says of a station that plays."""
MAIN_TITLE = "Kavora Radio v1.1"
SPLASH_TITLE = "Kavora Radio - ucitavanje"
BOX_TITLE = "Kavora Radio"  # the program's message boxes

STOPPED = "Zaustavljeno"  # announced when the listener stops a station
SONG = "Halid Beslic - Miljacka"  # a stream title a test sets through icecast2's admin


def playing_status(station, kbps=128):
    """The status line while `station` plays at `kbps` kbit/s."""
    return "Status: Slusate %s sa brzinom od %d Kbit/s.." % (station, kbps)
