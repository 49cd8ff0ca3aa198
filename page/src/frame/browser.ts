/** Takes away what a web view has from the browser. A reload, above all, would lose sight of the work under way. */
export function hideBrowser() {
  addEventListener("contextmenu", (event) => {
    // In a field, the menu is the one for pasting.
    if (!(event.target as Element).matches(".field input")) event.preventDefault();
  });

  // Reload, print, save, find and caret browsing.
  addEventListener("keydown", (event) => {
    if (
      /^(F[357]|BrowserRefresh)$/.test(event.key) ||
      (event.ctrlKey && !event.altKey && /^Key[RPSFG]$/.test(event.code))
    )
      event.preventDefault();
  });
}
