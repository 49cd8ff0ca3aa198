/** What the shell says about the call with that id: any number of progress records, then one answer. */
export type Reply = { id: number } & ({ progress: unknown } | { ok: unknown } | { error: unknown });

/** The user wants the window closed while work is under way. The shell leaves that to the page. */
export type CloseRequest = { closing: true };

/** The line to the shell. Calls go out as JSON text, `{"id":1,"command":"…","args":{…}}`; replies arrive parsed. */
export interface Transport {
  postMessage(call: string): void;
  addEventListener(type: "message", listener: (event: { data: Reply | CloseRequest }) => void): void;
}

declare global {
  interface Window {
    /** Put there before the page loads, by every host but WebView2. */
    transport?: Transport;
    chrome?: { webview?: Transport };
  }
}

/** Absent in a plain browser. */
export const transport = window.transport ?? window.chrome?.webview;
