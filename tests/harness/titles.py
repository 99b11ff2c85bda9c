"""The captions by which a test finds the program's windows."""
MAIN_TITLE = "Kavora Radio v1.1"
SPLASH_TITLE = "Kavora Radio - ucitavanje"
BOX_TITLE = "Kavora Radio"  # the program's message boxes
