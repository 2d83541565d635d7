// The Linux platform layer's sources go here.
