// File list sources are added here.
