// Conversion sources are added here.
