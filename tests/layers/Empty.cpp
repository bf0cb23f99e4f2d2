// A layer's probe DLL needs a source of its own; everything else in it is the layer's library.
